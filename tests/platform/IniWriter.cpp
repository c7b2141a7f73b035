/*
 * Pins down the exact text the INI fixture writes and how it maps POSIX paths to drive C.
 */
#include "fixtures/IniWriter.h"

#include <gtest/gtest.h>

TEST(IniWriter, SectionsKeysAndLineEnds)
{
    fixtures::IniWriter ini;
    ini.Section("Alias").Set("HD0:", "C:\\game");
    ini.Section("Program Options").Set("Full Screen", 0).Comment("window");
    // Naming "Alias" again adds to the existing section; it does not open a second one.
    ini.Section("Alias").Set("CD1:", "D:\\;E:\\");
    EXPECT_EQ(ini.Text(),
              "[Alias]\r\nHD0:=C:\\game\r\nCD1:=D:\\;E:\\\r\n\r\n"
              "[Program Options]\r\nFull Screen=0\r\n;window\r\n\r\n");
}

TEST(IniWriter, WindowsPathOfPosixPath)
{
    EXPECT_EQ(fixtures::WindowsPathOf("/tmp/demo"), "C:\\tmp\\demo");
    EXPECT_EQ(fixtures::WindowsPathOf("/"), "C:\\");
}
