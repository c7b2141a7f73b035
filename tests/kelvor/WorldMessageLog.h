// The world screen's message log for tests that run without the world
// layout: the dialogue panel with one text area as the message text area and
// the game in progress, so that the lines the screen shows land in the log
// as they do in play. Lines() reads them back as (speaker, text), each text
// as the log lays it out (words joined by single blanks, line feeds gone).
#pragma once

#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "ui/controls/TextArea.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/LayoutWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace worldlog {

using Line = std::pair<std::string, std::string>;

// The log's font, "LOGFONT": letters 6 pixels wide and a 4-pixel blank.
// Written as "override/LOGFONT.BAM" before the key table is read.
constexpr const char* kFontName = "LOGFONT";
inline std::string FontBytes()
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    glyphs.push_back({1, 1, 9, 0, 8, std::vector<uint8_t>(9, 1)});
    glyphs.push_back({2, 1, 10, 0, 9, std::vector<uint8_t>(10, 1)});
    for (int code = 32; code < 127; ++code) {
        const int w = code == ' ' ? 4 : 6;
        glyphs.push_back({uint8_t(code), uint16_t(w), 8, 0, 7, std::vector<uint8_t>(size_t(w * 8), code == ' ' ? 0 : 1)});
    }
    return fixtures::CellAnimWriter::Font(glyphs).Bytes();
}

// Words joined by single blanks, without blanks at either end.
inline std::string Words(const std::string& text)
{
    std::string out;
    std::string word;
    for (const char c : text + " ") {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            word += c;
            continue;
        }
        if (word.empty())
            continue;
        out += out.empty() ? word : " " + word;
        word.clear();
    }
    return out;
}

class MessageLog {
public:
    // The dialogue panel, enabled, owned by the screen's panel manager; its
    // text area, in the font of FontBytes, becomes the message text area.
    void Show(CZvVtxScreenWorld& world, CVtxGame& game)
    {
        m_world = &world;
        const auto panelId = static_cast<uint32_t>(world.GetDialogPanelId());
        const std::string panel = fixtures::LayoutPanel(panelId, 0, 500, 640, 227).Bytes(0, 0);
        auto* pPanel = new CUILayoutPanel(&world.m_manager, reinterpret_cast<const uint8_t*>(panel.data()));
        world.m_manager.AddPanel(pPanel);
        world.m_manager.m_bLoaded = TRUE;
        fixtures::TextAreaRecord record(5, 10, 10, 600, 200);
        record.font = kFontName;
        record.scrollerId = 0xFFFFFFFF;
        const std::string bytes = record.Bytes();
        m_log = new CUIControlTextArea(pPanel, reinterpret_cast<const uint8_t*>(bytes.data()), 1);
        pPanel->AppendControl(m_log);
        pPanel->SetEnabled(TRUE);
        world.m_messageText = m_log;
        game.m_gameInProgress.store(1);
    }
    // Takes the panel away again, before the game ends.
    void Hide(CVtxGame& game)
    {
        if (m_world == nullptr)
            return;
        game.m_gameInProgress.store(0);
        m_world->m_messageText = nullptr;
        m_world->m_manager.Uninit();
        m_world = nullptr;
        m_log = nullptr;
    }
    void Clear() { m_log->RemoveAll(); }

    std::vector<Line> Lines() const
    {
        std::vector<Line> lines;
        for (int32_t n = 0; n < m_log->m_nStringCount; ++n) {
            CString label;
            CString text;
            if (!m_log->GetString(n, label, text))
                continue;
            std::string speaker = static_cast<LPCSTR>(label);
            const std::string separator = static_cast<LPCSTR>(m_log->m_sLabelSeparator);
            if (!speaker.empty() && speaker.size() >= separator.size() &&
                speaker.compare(speaker.size() - separator.size(), separator.size(), separator) == 0)
                speaker.resize(speaker.size() - separator.size());
            lines.emplace_back(speaker, Words(static_cast<LPCSTR>(text)));
        }
        return lines;
    }

private:
    CZvVtxScreenWorld* m_world = nullptr;
    CUIControlTextArea* m_log = nullptr;
};

} // namespace worldlog
