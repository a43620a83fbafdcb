// A fixture for tests that run command lines which make menus and functions,
// without an X server: the records go with each test.
#pragma once

#include <gtest/gtest.h>

#include "config/functions.h"
#include "core/ortz.h"
#include "menus/menus.h"

class MenuCommandTest : public ::testing::Test {
protected:
    void SetUp() override { Scr.flags &= ~WindowsCaptured; }
    void TearDown() override
    {
        while (Scr.AllMenus)
            DestroyMenu(Scr.AllMenus);
    }
    // As a complex function line: no X server here to wait for buttons on.
    static void Run(const char* line) { ExecuteFunction(line, nullptr, nullptr, C_ROOT, -2); }
};
