/*
 * Exercises the file helpers against a real temporary directory: whole-file reads and writes,
 * renames, links, odd directory entries and temporary names. Each fixture test gets a directory of
 * its own, which is deleted afterwards. Disk failures are produced by injected faults and a space
 * limit, which live outside the fixture, so a test that sets them also clears them. The screenshot
 * test carries the same faults through the application to see that they are reported there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/app.h"
#include "engine/files.h"
#include "engine/sdl/sdl_backend.h"

namespace files = engine::files;

namespace {

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal. The directory is remembered only once it exists.
        char tmpl[] = "/tmp/halfway-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string at(const std::string& name) const { return files::join(dir, name); }

    std::string dir;
};

TEST_F(FilesTest, WriteThenRenameOverReplacesTheFileWhole) {
    const std::string save = at("city-save.json");
    const std::string tmp = at("city-save.json.tmp");
    ASSERT_TRUE(files::write_all(save, "old"));
    ASSERT_TRUE(files::write_all(tmp, "new and longer"));
    ASSERT_TRUE(files::rename_over(tmp, save));
    // The new text is longer than the old, so a partly replaced file would show up in the
    // comparison.
    EXPECT_EQ(files::read_all(save, 1024), "new and longer");
    EXPECT_FALSE(files::exists(tmp));
    // On POSIX systems a rename is only sure to survive a power cut once the directory itself has
    // been synced.
    EXPECT_TRUE(files::sync_dir(dir));

    // A rename that cannot happen leaves the old file as it was.
    EXPECT_FALSE(files::rename_over(at("missing.tmp"), save));
    EXPECT_EQ(files::read_all(save, 1024), "new and longer");
}

TEST_F(FilesTest, ReadAllRefusesAFileOverTheCap) {
    const std::string p = at("big");
    ASSERT_TRUE(files::write_all(p, std::string(100, 'x')));
    // The cap is inclusive: 100 bytes fit a cap of 100. One byte too many gives no value at all
    // rather than a shortened text, so a caller cannot mistake part of a file for the whole.
    EXPECT_EQ(files::read_all(p, 100)->size(), 100u);
    EXPECT_FALSE(files::read_all(p, 99).has_value());
    EXPECT_EQ(files::size(p), 100);
}

TEST_F(FilesTest, FailuresAreAnswersNotCrashes) {
    EXPECT_FALSE(files::read_all(at("missing"), 1024).has_value());
    EXPECT_FALSE(files::read_all(dir, 1024).has_value());  // a directory is no file
    EXPECT_FALSE(files::write_all(at("no/such/dir/file"), "x"));
    EXPECT_FALSE(files::copy(at("missing"), at("copy")));
    // A copy whose source cannot be read must not leave an empty target behind.
    EXPECT_FALSE(files::exists(at("copy")));
    EXPECT_FALSE(files::remove(at("missing")));
    EXPECT_FALSE(files::sync_dir(at("missing")));
    EXPECT_FALSE(files::size(at("missing")).has_value());
}

TEST_F(FilesTest, CopyKeepsTheSourceAndRemoveDeletes) {
    const std::string src = at("a"), dst = at("b");
    std::string data(40000, '\0');
    // Steps of 7 run through all 256 byte values, zero among them, so a copy that stopped at a
    // zero byte or treated the data as text would be noticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(files::write_all(src, data));
    ASSERT_TRUE(files::write_all(dst, "to be replaced"));
    ASSERT_TRUE(files::copy(src, dst));
    EXPECT_EQ(files::read_all(dst, 1 << 20), data);
    EXPECT_EQ(files::read_all(src, 1 << 20), data);
    EXPECT_TRUE(files::remove(src));
    EXPECT_FALSE(files::exists(src));
}

TEST_F(FilesTest, MakeDirsCreatesParents) {
    const std::string deep = at("qa/x/y");
    EXPECT_TRUE(files::make_dirs(deep));
    // Directories that already exist count as success, so callers need not check first.
    EXPECT_TRUE(files::make_dirs(deep));  // already there
    EXPECT_TRUE(files::write_all(files::join(deep, "f"), "1"));
    ASSERT_TRUE(files::write_all(at("plain"), "1"));
    EXPECT_FALSE(files::make_dirs(at("plain")));  // a file stands in the way
}

TEST_F(FilesTest, OddEntriesAreToldApartAndNeverBlockOrWriteThrough) {
    const std::string fifo = at("fifo"), link = at("link"), loop = at("loop");
    // Opening a FIFO for reading normally waits for a writer. No writer ever comes here, so a
    // plain blocking open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_TRUE(files::write_all(at("real"), "data"));
    ASSERT_EQ(::symlink(at("real").c_str(), link.c_str()), 0);
    // A link that points at itself can never be resolved. The open fails because of the loop, and
    // not because the name is missing.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    EXPECT_EQ(files::probe(at("missing")), files::Entry::missing);
    EXPECT_EQ(files::probe(at("real")), files::Entry::file);
    // The probe reports the link itself and does not follow it, unlike read_file below, which
    // reads the file it points to.
    EXPECT_EQ(files::probe(link), files::Entry::link);
    EXPECT_EQ(files::probe(fifo), files::Entry::other);
    EXPECT_EQ(files::probe(dir), files::Entry::other);
    EXPECT_EQ(files::probe(at("real/below")), files::Entry::error);  // ENOTDIR is no "missing"

    std::string out;
    EXPECT_EQ(files::read_file(fifo, 100, out), files::Read::refused);  // at once, no writer
    EXPECT_EQ(files::read_file(at("missing"), 100, out), files::Read::missing);
    EXPECT_EQ(files::read_file(loop, 100, out), files::Read::refused);
    EXPECT_EQ(files::read_file(link, 100, out), files::Read::ok);
    EXPECT_EQ(out, "data");
    EXPECT_EQ(files::resolve(link), files::resolve(at("real")));
    EXPECT_FALSE(files::resolve(loop).has_value());

    // Writing refuses what is not a plain file rather than writing through it.
    EXPECT_FALSE(files::write_all(fifo, "x"));
    // Writing is stricter than reading: the same link that could be read is refused here, and the
    // file behind it must still hold its old text.
    EXPECT_FALSE(files::write_all(link, "x"));
    EXPECT_EQ(files::read_all(at("real"), 100), "data");
    EXPECT_FALSE(files::copy(fifo, at("copy")));
}

TEST_F(FilesTest, InjectedFaultsFailTheirCallOnly) {
    const std::string p = at("f.json");
    // The last two numbers let one matching call through and then fail one. So the first write
    // works, the second fails with ENOSPC, and the third works again.
    files::inject_fault({files::Op::write, ".json", ENOSPC, 1, 1});
    EXPECT_TRUE(files::write_all(p, "first"));  // let through
    EXPECT_FALSE(files::write_all(p, "second"));
    // Read straight after the failed call, before another file operation can overwrite errno.
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(files::write_all(p, "third"));  // spent
    EXPECT_EQ(files::faults_fired(), 1);
    files::inject_fault({files::Op::stat, "f.json", EIO});
    EXPECT_EQ(files::probe(p), files::Entry::error);
    files::clear_faults();
    EXPECT_EQ(files::probe(p), files::Entry::file);
}

// The temporary files: fresh names each time, made only where nothing stands, and nothing
// left behind by a failure.
TEST_F(FilesTest, TemporaryFilesGetFreshNamesAndLeaveNothingWhenTheyFail) {
    const std::string save = at("city-save.json");
    ASSERT_TRUE(files::write_all(save, "old save"));
    auto a = files::write_temp(save, ".tmp", "new save");
    auto b = files::write_temp(save, ".tmp", "other");
    // Both must exist before they are dereferenced below. Two calls for the same target must
    // differ in name, or one writer could replace another's unfinished file.
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(files::parent_dir(*a), dir);
    // Cuts off the directory and the slash after it, since the check works on a bare name.
    EXPECT_TRUE(files::is_temp_name(a->substr(dir.size() + 1), save, ".tmp"));
    EXPECT_EQ(files::read_all(*a, 100), "new save");

    // A link takes no room; a copy needs room for itself.
    files::limit_space(0);
    auto linked = files::link_temp(save, ".bak.tmp");
    ASSERT_TRUE(linked);
    EXPECT_EQ(files::read_all(*linked, 100), "old save");
    EXPECT_FALSE(files::copy_temp(save, ".bak.tmp"));
    EXPECT_FALSE(files::write_temp(save, ".tmp", "x"));
    // This also lifts the space limit, which is why the copy refused above now succeeds.
    files::clear_faults();
    auto copied = files::copy_temp(save, ".bak.tmp");
    ASSERT_TRUE(copied);
    EXPECT_EQ(files::read_all(*copied, 100), "old save");
    // Some file systems answer EPERM because they have no hard links. The failure is passed on to
    // the caller rather than quietly turned into a copy.
    files::inject_fault({files::Op::link, ".bak.tmp", EPERM});
    EXPECT_FALSE(files::link_temp(save, ".bak.tmp"));
    files::clear_faults();
    EXPECT_EQ(files::list_dir(dir)->size(), 5u);  // the save, two temporaries, link and copy

    struct Name {
        const char* name;
        bool ours;
    };
    // A name is ours when exactly 12 letters or digits and a dot stand before the target's name
    // and the suffix. The last three fail for a dash among the 12, for 11 characters and for 13.
    const Name names[] = {
        {"Ab3dE9xQz01K.city-save.json.tmp", true},
        {"Ab3dE9xQz01K.city-save.json.bak.tmp", false},  // asked for ".tmp"
        {"city-save.json.tmp", false},
        {"Ab3dE9xQz0-K.city-save.json.tmp", false},
        {"Ab3dE9xQz01.city-save.json.tmp", false},
        {"Ab3dE9xQz01KL.city-save.json.tmp", false},
    };
    for (const Name& n : names)
        EXPECT_EQ(files::is_temp_name(n.name, save, ".tmp"), n.ours) << n.name;
}

// A screenshot on a full disk is reported as failed, not as written.
TEST_F(FilesTest, AScreenshotThatCannotBeWrittenIsAFailure) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    // The driver variable has to be set before this, since SDL chooses its video driver when video
    // starts.
    auto backend = engine::SdlBackend::create(error, 320, 180);
    ASSERT_NE(backend, nullptr) << error;
    engine::App app(*backend);
    app.step(0.0);
    const std::string png = at("shot.png");
    // Covers each stage of saving. The fsync case matters most: the bytes have been handed over by
    // then, but without a successful sync the picture may never reach the disk.
    for (files::Op op : {files::Op::open, files::Op::write, files::Op::fsync}) {
        files::inject_fault({op, "shot.png", ENOSPC});
        EXPECT_FALSE(app.screenshot(png));
        files::clear_faults();
    }
    ASSERT_TRUE(app.screenshot(png));
    // A PNG file starts with one byte outside ASCII followed by these three letters, hence the
    // offset of 1.
    EXPECT_EQ(files::read_all(png, 1 << 20)->substr(1, 3), "PNG");
}

TEST(FilesPathTest, ParentDirAndJoin) {
    struct Case {
        const char* path;
        const char* parent;
    };
    // A trailing slash does not count as a level of its own, and doubled slashes count as one. A
    // bare file name gives ".", which can be opened and synced like any other directory.
    const Case cases[] = {{"/a/b/c.json", "/a/b"}, {"/a/b/", "/a"}, {"c.json", "."},
                          {"/c.json", "/"},        {"a//b", "a"},   {"", "."}};
    for (const Case& c : cases) EXPECT_EQ(files::parent_dir(c.path), c.parent) << c.path;
    EXPECT_EQ(files::join("/a", "b"), "/a/b");
    EXPECT_EQ(files::join("/a/", "b"), "/a/b");
    EXPECT_EQ(files::join("", "b"), "b");
}

}  // namespace
