// The pass and block arithmetic of a job's data stream. A long job runs past
// 2 GiB of stream, so the products are 64-bit.
#pragma once

#include <cstdint>

namespace corvale {

// Passes that may be released beyond the `released` ones, once `handedBlocks`
// blocks of `blockBytes` record bytes each have gone to the printer: the
// passes whose bytes lie wholly in what was handed over. Negative or 0 when
// none.
inline int64_t ReleasablePasses(int64_t handedBlocks, int64_t blockBytes, int64_t bytesPerPass,
                                int64_t released)
{
    return (handedBlocks * blockBytes - bytesPerPass * released - 1) / bytesPerPass;
}

// Blocks the printer must consume for a job: the blocks that carry its
// passes and one more, so that the block holding the end of the last pass is
// filled and handed over.
inline int64_t TotalBlocks(int64_t passes, int64_t bytesPerPass, int64_t blockBytes)
{
    return static_cast<int64_t>(double(passes) * double(bytesPerPass) / double(blockBytes) + 1.5);
}

} // namespace corvale
