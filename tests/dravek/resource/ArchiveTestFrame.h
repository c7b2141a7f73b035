// A frame whose drive aliases are folders of a temporary folder (also the
// current folder): "hd0:" is "hd", and the disc drives the test names are
// "cd<n>"; key files and archives are written with the fixture writers.
#pragma once

#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"
#include "frame/DkDriveAlias.h"
#include "frame/Dravek.h"

#include "dravek/DravekTestFrame.h"
#include "fixtures/ArchiveWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace archivetest {

inline std::string ReadAll(const std::string& posixPath)
{
    std::ifstream in(posixPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ArchiveFrameTest : public ::testing::Test {
protected:
    void SetUp() override { AddAlias("hd0", "hd"); }

    // Makes "<alias>:" name the folder (created) of the temporary folder.
    void AddAlias(const std::string& alias, const std::string& folder, bool create = true)
    {
        if (create)
            m_dir.WriteFile(folder + "/.keep", "x");
        std::string definition = alias + ":=" + fixtures::WindowsPathOf(m_dir / folder) + "\\";
        ASSERT_TRUE(m_frame.m_driveAliasList.Add(new CDriveAlias(definition.c_str())));
    }

    void LoadKeyFile(const fixtures::KeyFileWriter& key)
    {
        ASSERT_TRUE(key.WriteTo(m_dir / "Dravek.key"));
        ASSERT_TRUE(m_frame.m_dimm.LoadKeyTable(CString(fixtures::WindowsPathOf(m_dir / "Dravek.key").c_str())));
    }

    CDimm& Dimm() { return m_frame.m_dimm; }
    CResourceArchive* Archive(uint32_t k) { return Dimm().GetArchive(k << 20); }

    fixtures::TempFolder m_dir{/*enter=*/true};
    dravektest::TestFrame m_frame;
};

} // namespace archivetest
