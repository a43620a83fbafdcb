// The picture cache against a private Xvfb: shared records with use counts,
// XPM before X bitmap, and the search along the two paths.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ortz.h"
#include "decor/picture.h"
#include "private_xvfb.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own server and its own directory of picture files. The display and
// PictureList are globals, so TearDown has to empty and reset them for the next test.
class PictureCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here still runs TearDown, with dpy null and dir_ empty, which is why both are
        // tested there.
        dpy = server_.Open();
        if (!dpy)
            GTEST_SKIP() << "Xvfb is not available";
        root_ = DefaultRootWindow(dpy);
        InitPictureCMap(dpy, root_);

        // The process id keeps test runs going on at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("ortz-picture-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "icons");
        fs::create_directories(dir_ / "pixmaps");
        // Three by two pixels; the blanks have colour None, which is what calls for a mask.
        std::ofstream(dir_ / "icons" / "dot.xpm") << "/* XPM */\n"
                                                     "static char *dot[] = {\n"
                                                     "\"3 2 2 1\",\n"
                                                     "\"  c None\",\n"
                                                     "\". c #ff0000\",\n"
                                                     "\" . \",\n"
                                                     "\"...\"};\n";
        std::ofstream(dir_ / "pixmaps" / "mark.xbm") << "#define mark_width 8\n"
                                                        "#define mark_height 4\n"
                                                        "static char mark_bits[] = {\n"
                                                        "0x01, 0x02, 0x04, 0x08};\n";
        std::ofstream(dir_ / "pixmaps" / "junk.xpm") << "neither picture format\n";
        icons_ = (dir_ / "icons").string();
        // The first directory does not exist, so the search must carry on to the second to find
        // anything.
        pixmaps_ = "/nonexistent:" + (dir_ / "pixmaps").string();
    }

    void TearDown() override
    {
        // Each call drops one use and the head goes with its last, so the loop ends only once all
        // uses are given back. It needs the connection, hence its place before XCloseDisplay.
        while (PictureList)
            DestroyPicture(dpy, PictureList);
        if (dpy)
            XCloseDisplay(dpy);
        dpy = nullptr;
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    Picture* Cache(const char* name)
    {
        return CachePicture(dpy, root_, icons_.c_str(), pixmaps_.c_str(), name);
    }

    // Whether the server still has the pixmap: a geometry query of a freed
    // one fails with BadDrawable, which is kept from the default handler.
    static bool Exists(Pixmap p)
    {
        // Sends the requests still waiting and brings their errors in under the old handler,
        // before it is replaced.
        XSync(dpy, False);
        XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Window root;
        int x, y;
        unsigned w, h, border, depth;
        // Waits for the server's answer, so a BadDrawable arrives while the silent handler is
        // still in place.
        Status ok = XGetGeometry(dpy, p, &root, &x, &y, &w, &h, &border, &depth);
        XSetErrorHandler(old);
        return ok != 0;
    }

    // Destroyed after TearDown, so the server is stopped only when the connection to it has been
    // closed.
    PrivateXvfb server_;
    Window root_ = None;
    fs::path dir_;
    std::string icons_, pixmaps_;
};

TEST_F(PictureCache, SharesOneRecordAndCountsItsUsers)
{
    Picture* first = Cache("dot.xpm");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(first->name, (dir_ / "icons" / "dot.xpm").string());
    EXPECT_EQ(first->width, 3);
    EXPECT_EQ(first->height, 2);
    EXPECT_EQ(first->depth, DefaultDepth(dpy, DefaultScreen(dpy)));
    EXPECT_NE(first->mask, None);  // it has a transparent pixel

    // An absolute name that resolves to the same file is the same picture.
    std::string full = first->name;
    // Found by its full path, the picture must be the same record with a second use, not a second
    // load.
    Picture* second = Cache(full.c_str());
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->count, 2);

    // The pixmaps go with the last user, not before.
    const Pixmap pixmap = first->pixmap, mask = first->mask;
    DestroyPicture(dpy, first);
    EXPECT_EQ(PictureList, first);
    EXPECT_EQ(first->count, 1);
    EXPECT_TRUE(Exists(pixmap));
    EXPECT_TRUE(Exists(mask));
    DestroyPicture(dpy, first);
    EXPECT_EQ(PictureList, nullptr);
    EXPECT_FALSE(Exists(pixmap));
    EXPECT_FALSE(Exists(mask));
}

TEST_F(PictureCache, BitmapsLoadAsOnePlaneWithoutMask)
{
    // Found through the second directory of the pixmap path. Depth 0 marks a one-plane picture.
    Picture* p = Cache("mark.xbm");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->depth, 0);
    EXPECT_EQ(p->mask, None);
    EXPECT_EQ(p->width, 8);
    EXPECT_EQ(p->height, 4);

    Picture* dot = Cache("dot.xpm");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(PictureList, dot);  // newest first
    // A new record goes in at the head, with the older one linked behind it.
    EXPECT_EQ(dot->next, p);
}

TEST_F(PictureCache, MissingAndUnreadableFilesGiveNothing)
{
    EXPECT_EQ(Cache("absent.xpm"), nullptr);
    // This file is found, but neither format can read it. A failed load must not leave a record in
    // the list, as the next check shows.
    EXPECT_EQ(Cache("junk.xpm"), nullptr);
    EXPECT_EQ(PictureList, nullptr);
}

}  // namespace
