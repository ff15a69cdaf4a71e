#include <cerrno>

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

using corvale::CFileException;

TEST(FileException, ErrnoMapsToCause)
{
    const struct {
        int err;
        int cause;
    } cases[] = {
        {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
        {EPERM, 5},   {EROFS, 5},   {EISDIR, 5},       {EBADF, 6},  {EIO, 10},   {EWOULDBLOCK, 11},
        {ENOSPC, 13}, {EDQUOT, 13}, {EFBIG, 13},       {EINVAL, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::ErrnoToCause(c.err), c.cause) << "errno " << c.err;
}
