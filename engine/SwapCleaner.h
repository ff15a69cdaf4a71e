// Writes resident tiles to the swap file on a thread of its own while they
// stay resident, so that evicting them later costs no write: the work that
// needs the room goes on meanwhile. A tile is only read here; the tile cache
// keeps it unchanged (TILE_CLEANING) until its job is taken back done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/File.h"

namespace corvale {

class CRasterTile;

struct CleanJob {
    CRasterTile* tile = nullptr;
    const uint8_t* bytes = nullptr;
    size_t count = 0;
    uint64_t offset = 0;
    bool packed = false; // the bytes are the tile RLE form
    bool failed = false;
};

class CSwapCleaner {
public:
    // The file must outlive the cleaner.
    explicit CSwapCleaner(CFile& file);
    // Waits for the job being written; the others are dropped.
    ~CSwapCleaner();
    CSwapCleaner(const CSwapCleaner&) = delete;
    CSwapCleaner& operator=(const CSwapCleaner&) = delete;

    // Moves the job in; when that fails (no memory) nothing was queued.
    void Queue(const CleanJob& job);
    // The jobs done so far, oldest first, taken out.
    std::vector<CleanJob> TakeDone();
    // Waits until every job of the tile is done.
    void WaitFor(const CRasterTile* tile);
    void WaitAll();

private:
    void Run();

    CFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CleanJob> m_jobs; // oldest first; the first m_nDone are done
    size_t m_nDone = 0;
    bool m_bStop = false;
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace corvale
