// One slot of the print task's ring of transfer blocks.
#pragma once

#include <cstdint>

namespace corvale {

class CPrintBlock {
public:
    // Adds as many records of the builder's current pass as fit into the
    // block, advancing its cursor (theColumnBuilder).
    void BuildColumns();

    // Inside the task's block memory; set once per job.
    uint8_t* m_pData = nullptr;
    int m_nRecordsFilled = 0;
};

} // namespace corvale
