// Packing a save folder into the saved-game archive: state.range(0) area
// files of state.range(1) bytes each, with the area-like contents that
// compress well at zlib level 1. The files are written again, untimed,
// before every pass, since packing deletes them.
//
// x_baseline: the pack's time over the same work done plainly (PlainPacker):
// every area file read with open/read/close, compressed as compress2 does at
// level 1, written to one archive file with write, and deleted with unlink.
#include "BenchRatio.h"
#include "resource/DkDimm.h"

#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bytes like an area's saved state: runs of records with small counters.
std::string AreaBytes(size_t n, int seed)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i % 56 < 8) ? ((i / 56 + seed) & 0xFF) : ((i % 7) * 3));
    return bytes;
}

// The pack's work done plainly, as the least it can cost: every area file
// (.ARE) of the folder read with open/read/close, packed as compress2 packs
// at level 1 (one zlib stream each, through one compressor made once and
// reset per file), appended to one archive file with write, then deleted
// with unlink. Its buffers are made once, so that the figure does not
// depend on how the allocator hands memory back. Its archive lies outside
// the save folder, which the pack would otherwise take for one of the
// folder's files; like the pack's, it is there from the pass before and is
// truncated.
class PlainPacker {
public:
    PlainPacker() { m_ready = deflateInit(&m_stream, 1) == Z_OK; }
    ~PlainPacker() { deflateEnd(&m_stream); }

    bool Pack(const std::string& folder, const std::string& archive)
    {
        const int out = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || !m_ready)
            return false;
        m_names.clear();
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir)) {
                const size_t n = std::strlen(e->d_name);
                if (n > 4 && strcasecmp(e->d_name + n - 4, ".ARE") == 0)
                    m_names.push_back(e->d_name);
            }
            ::closedir(dir);
        }
        bool ok = ::write(out, "SAV V1.0", 8) == 8;
        for (const std::string& name : m_names) {
            const std::string path = folder + "/" + name;
            const int in = ::open(path.c_str(), O_RDONLY);
            struct stat st {};
            if (in < 0 || ::fstat(in, &st) != 0) {
                ok = false;
                break;
            }
            const size_t size = size_t(st.st_size);
            if (m_raw.size() < size) {
                m_raw.resize(size);
                m_packed.resize(compressBound(uLong(size)));
            }
            ok = ok && ::read(in, m_raw.data(), size) == ssize_t(size);
            ::close(in);
            deflateReset(&m_stream);
            m_stream.next_in = m_raw.data();
            m_stream.avail_in = uInt(size);
            m_stream.next_out = m_packed.data();
            m_stream.avail_out = uInt(m_packed.size());
            ok = ok && deflate(&m_stream, Z_FINISH) == Z_STREAM_END;
            const uint32_t length = uint32_t(m_stream.total_out);
            const uint32_t header[3] = {uint32_t(name.size() + 1), uint32_t(size), length};
            ok = ok && ::write(out, header, 4) == 4 &&
                 ::write(out, name.c_str(), name.size() + 1) == ssize_t(name.size() + 1) &&
                 ::write(out, header + 1, 8) == 8 && ::write(out, m_packed.data(), length) == ssize_t(length);
        }
        ::close(out);
        for (const std::string& name : m_names)
            ::unlink((folder + "/" + name).c_str());
        return ok;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
    std::vector<std::string> m_names;
    std::vector<unsigned char> m_raw, m_packed;
};

void BM_SavePack(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const size_t size = static_cast<size_t>(state.range(1));
    fixtures::TempFolder dir(/*enter=*/true);
    std::vector<std::string> contents;
    for (int i = 0; i < count; ++i)
        contents.push_back(AreaBytes(size, i));
    dir.WriteFile("save/VESHARN.GAM", "game");
    CDimm dimm;
    auto writeFiles = [&] {
        for (int i = 0; i < count; ++i)
            dir.WriteFile("save/AR" + std::to_string(1000 + i) + ".ARE", contents[i]);
    };
    for (auto _ : state) {
        state.PauseTiming();
        writeFiles();
        state.ResumeTiming();
        if (!dimm.WriteSaveArchive(".\\save\\")) {
            state.SkipWithError("WriteSaveArchive failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count * static_cast<int64_t>(size));

    PlainPacker plain;
    benchratio::Report(state, benchratio::Measure(writeFiles, [&] { dimm.WriteSaveArchive(".\\save\\"); },
                                                  [&] { plain.Pack(dir / "save", dir / "PLAIN.SAV"); }, 7));
}
BENCHMARK(BM_SavePack)->Args({20, 65536})->Args({4, 1 << 20})->Unit(benchmark::kMillisecond);

} // namespace
