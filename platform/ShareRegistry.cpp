#include "platform/ShareRegistry.h"

#include <algorithm>
#include <cerrno>
#include <sys/file.h>

namespace corvale {

namespace {

constexpr unsigned accessMask = 0x0003;
constexpr unsigned shareMask = 0x0070;

bool Reads(unsigned flags)
{
    return (flags & accessMask) != CFile::modeWrite;
}

bool Writes(unsigned flags)
{
    return (flags & accessMask) != CFile::modeRead;
}

// No share flag at all is the compatibility mode, which denies everything.
bool DeniesRead(unsigned flags)
{
    unsigned share = flags & shareMask;
    return share == 0 || share == CFile::shareExclusive || share == CFile::shareDenyRead;
}

bool DeniesWrite(unsigned flags)
{
    unsigned share = flags & shareMask;
    return share == 0 || share == CFile::shareExclusive || share == CFile::shareDenyWrite;
}

} // namespace

// Files held by other globals may be closed during exit after the registry
// is gone (no translation unit controls that order); they then skip it. The
// flag is trivially destructible, so it stays readable to the very end.
bool theRegistryGone = false;

CShareRegistry::~CShareRegistry()
{
    theRegistryGone = true;
}

CShareRegistry* CShareRegistry::Instance()
{
    static CShareRegistry registry;
    return theRegistryGone ? nullptr : &registry;
}

bool CShareRegistry::Compatible(unsigned a, unsigned b)
{
    return !(Reads(b) && DeniesRead(a)) && !(Writes(b) && DeniesWrite(a)) && !(Reads(a) && DeniesRead(b)) &&
           !(Writes(a) && DeniesWrite(b));
}

int CShareRegistry::Acquire(int fd, const FileIdentity& id, unsigned flags)
{
    std::lock_guard lock(m_mutex);
    Key key{id.device, id.inode};
    auto it = m_opens.find(key);
    if (it != m_opens.end()) {
        for (const Open& other : it->second) {
            if (!Compatible(other.flags, flags))
                return EWOULDBLOCK;
        }
    }
    int operation = (DeniesRead(flags) && DeniesWrite(flags)) ? LOCK_EX : LOCK_SH;
    int rc;
    do {
        rc = flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // A file system without flock still gets the in-process checks.
    if (rc != 0 && errno == EWOULDBLOCK)
        return EWOULDBLOCK;
    m_opens[key].push_back(Open{fd, flags});
    return 0;
}

void CShareRegistry::Release(int fd, const FileIdentity& id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_opens.find(Key{id.device, id.inode});
    if (it == m_opens.end())
        return;
    auto& opens = it->second;
    opens.erase(std::remove_if(opens.begin(), opens.end(), [fd](const Open& o) { return o.fd == fd; }),
                opens.end());
    if (opens.empty())
        m_opens.erase(it);
}

} // namespace corvale
