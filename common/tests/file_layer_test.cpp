#include "common/file_layer.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

using namespace common;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

TEST(FileNames, ExtensionIsTakenFromTheLastPathElementOnly) {
    struct Case {
        const char* name;
        const char* ext;
        const char* asLog;
        const char* bare;
    };
    const Case cases[] = {
        {"/d/disk.fdi", ".fdi", "/d/disk.log", "disk.fdi"},
        {"/d/disk", "", "/d/disk.log", "disk"},
        {"/d.dir/disk", "", "/d.dir/disk.log", "disk"},
        {"/d.dir/disk.tar.td0", ".td0", "/d.dir/disk.tar.log", "disk.tar.td0"},
        {"disk.", ".", "disk.log", "disk."},
        {"C:\\x.y\\image", "", "C:\\x.y\\image.log", "image"},
        {"/d/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.LOG", ".LOG",
         "/d/\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.log", "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA.LOG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
        EXPECT_EQ(ChangeFileExt(c.name, ".log"), c.asLog);
        EXPECT_EQ(ExtractFileName(c.name), c.bare);
    }
}

TEST(InFile, PlainReadsStopAtTheEndAndCompleteReadsFailWithTheName) {
    TempFolder folder;
    const auto name = folder.File("\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7.img");
    WriteBytes(name, "ABC");
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(FileSize(name), 3);

    InFile in(name);
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(in.ReadZeroFilled(buffer, 5), 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("ABC\0\0", 5));
    in.Seek(1);
    EXPECT_EQ(in.ReadU16(), 'B' | ('C' << 8));
    try {
        in.ReadByte();
        FAIL() << "reading past the end must fail";
    } catch (const FileError& error) {
        EXPECT_EQ(error.FileName(), name);
        EXPECT_EQ(error.Reason(), "unexpected end of file: 1 byte needed at offset 3");
    }
    in.Seek(2);
    try {
        in.ReadU32();
        FAIL() << "reading past the end must fail";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Reason(), "unexpected end of file: 4 bytes needed at offset 2");
    }
    EXPECT_EQ(IgnoreReason(name, 34, "an image"),
              "too small for an image (3 bytes, at least 34 needed)");
    WriteBytes(name, "A");
    EXPECT_EQ(IgnoreReason(name, 32, "a header"),
              "too small for a header (1 byte, at least 32 needed)");
    EXPECT_EQ(IgnoreReason(folder.Path(), 32, "a header"), "is a folder");
}

TEST(InFile, MissingFilesAndFoldersAreErrorsNotFiles) {
    TempFolder folder;
    EXPECT_FALSE(FileExists(folder.Path()));
    EXPECT_FALSE(FileExists(folder.File("none")));
    EXPECT_THROW(InFile(folder.File("none")), FileError);
    EXPECT_THROW(InFile(folder.Path()), FileError);
}

TEST(SafeOutFile, ReplacesTheTargetOnlyWhenCommitted) {
    TempFolder folder;
    const auto target = folder.File("out.xdi");
    WriteBytes(target, "old");
    {
        SafeOutFile out(target);
        out.Write("new data");
        EXPECT_EQ(ReadBytes(target), "old");
    }
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.xdi"});

    SafeOutFile out(target);
    out.Write("new");
    out.WriteZeros(2);
    out.Commit();
    EXPECT_EQ(ReadBytes(target), std::string("new\0\0", 5));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.xdi"});
}

TEST(SafeOutFile, AFailureMidwayLeavesThePreviousFileAndNoTemporary) {
    TempFolder folder;
    const auto target = folder.File("disk.log");
    WriteBytes(target, "previous report");
    try {
        SafeOutFile out(target);
        out.Write("half");
        throw std::runtime_error("analysis failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadBytes(target), "previous report");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"disk.log"});
}

TEST(SafeOutFile, RefusesToReplaceTheFileBeingRead) {
    TempFolder folder;
    const auto image = folder.File("disk.xdi");
    WriteBytes(image, "image bytes");
    EXPECT_THROW(SafeOutFile(image, {image}), FileError);
    EXPECT_EQ(ReadBytes(image), "image bytes");
    EXPECT_THROW(SafeOutFile(folder.Path()), FileError);
    EXPECT_THROW(SafeOutFile(folder.File("no/such/folder/x.log")), FileError);
}
