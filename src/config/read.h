// Configuration files: Read and PipeRead run command lines from a file or a
// command's output; lines beginning with '*' go to the module configuration
// store, which modules fetch with Send_ConfigInfo.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "config/functions.h"

// Read/PipeRead operations begun since start; only grows. The read that
// begins while it is 0 is the first one: it falls back to the system file
// and ends start-up (StartupStuff).
extern int numfilesread;
// Set when a read could not start; cleared when one ran to its end.
extern bool last_read_failed;
// The path last opened by Read, or the command last run by PipeRead; empty
// before the first. Handed to every module started.
extern std::string ortz_file;

// The stored module configuration lines, in the order added, each exactly as
// given (a line from a file keeps its trailing line feed).
extern std::vector<std::string> modlistroot;

// One logical line, continuations included, fits in this buffer; a longer
// one is cut there and its remainder read as the next line.
constexpr int kLineBuffer = 1000;
// Reads one logical line into buf (kLineBuffer bytes): a physical line,
// joined with the lines that follow while it ends in backslash and line
// feed; a carriage return before a line feed is dropped. False at the end
// of the input.
bool ReadLogicalLine(FILE* f, char* buf);
// What Read does with a logical line: skip it (blank, comment), store it
// (a '*' line) or run it. text is the line without its leading blanks.
enum class LineUse { Skip, Store, Run };
LineUse ClassifyLine(const char* line, const char** text);

// Appends a copy of text, untouched, to the module configuration store.
void AddToModList(const char* text);

CommandFn ReadFile;          // Read file
CommandFn PipeRead;          // PipeRead command
CommandFn AddModConfig;      // AddModuleConfig line
CommandFn DestroyModConfig;  // DestroyModuleConfig pattern
CommandFn SendConfigInfo;    // Send_ConfigInfo (from a module): settings and stored lines
