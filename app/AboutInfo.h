// The system information of the About box: what is read from the machine and
// the five lines made of it. Plain C++, so tests give their own values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/MemoryStatus.h"

namespace corvale {

struct CpuIdentity {
    std::string vendor;         // 12 characters of leaf 0 (EBX, EDX, ECX); empty off x86
    uint32_t signature = 0xBAD; // EAX of leaf 1; 0xBAD without leaf 1
    uint32_t features = 0;      // EDX of leaf 1; 0 without leaf 1
};

struct AboutSystemValues {
    std::string computerName;
    std::string userName;
    CpuIdentity cpu;
    MemoryStatus memory;
    bool bDiskKnown = false; // the free space of the current folder's file system could be read
    uint64_t diskFreeBytes = 0;
};

// The processor's identification instruction, where there is one.
CpuIdentity ReadCpuId();
// This machine's values: host name, user name of the password database,
// processor, memory status, free space of the current folder's file system.
AboutSystemValues ReadAboutSystemValues();

// The texts of controls 115, 116, 117, 1028 and 1029, in that order.
struct AboutLines {
    std::string computer;
    std::string user;
    std::string cpu;
    std::string memory;
    std::string disk; // empty when the free space could not be read
};
AboutLines FormatAboutLines(const AboutSystemValues& values);

} // namespace corvale
