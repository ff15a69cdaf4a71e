// The sharing modes of open files. Within the process every open handle is
// recorded by file identity and a new open is checked against each of them
// exactly as the modes say; other processes see a flock: exclusive for an
// open that denies both reading and writing, shared otherwise (flock has no
// finer states, and a shared lock never refuses what the modes allow).
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/File.h"

namespace corvale {

class CShareRegistry {
public:
    // Null once the registry has been destroyed at exit.
    static CShareRegistry* Instance();
    ~CShareRegistry();

    // Records the open handle fd of file id; answers 0, or EWOULDBLOCK when the
    // modes conflict with another open of the file here or in another process.
    int Acquire(int fd, const FileIdentity& id, unsigned flags);
    void Release(int fd, const FileIdentity& id);

    // Whether an open with flags b may coexist with an open with flags a.
    static bool Compatible(unsigned a, unsigned b);

private:
    struct Key {
        uint64_t device;
        uint64_t inode;
        bool operator<(const Key& o) const
        {
            return device != o.device ? device < o.device : inode < o.inode;
        }
    };
    struct Open {
        int fd;
        unsigned flags;
    };

    std::mutex m_mutex;
    std::map<Key, std::vector<Open>> m_opens;
};

} // namespace corvale
