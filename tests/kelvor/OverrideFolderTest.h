// A game application in a temporary folder of its own, whose override folder
// the key table indexes: tests write loose resource files there and the
// resource manager finds them by name.
#pragma once

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class OverrideFolderTest : public ::testing::Test {
protected:
    // Writes each (name, bytes) as "override/<name>.<extension>" and loads
    // the key table.
    void InstallFiles(const std::string& extension, const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& f : files)
            m_dir.WriteFile("override/" + f.first + "." + extension, f.second);
        m_dir.WriteFile("Dravek.key",
                        fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
        CDimm& dimm = m_app->m_dimm;
        ASSERT_TRUE(dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(dimm.LoadKeyTable(".\\Dravek.key"));
        dimm.SetMemoryBudget(100000000);
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
};
