/*
 * Hands the block's memory and record count to the shared column builder.
 */
#include "driver/PrintBlock.h"

#include "driver/ColumnBuilder.h"

namespace corvale {

void CPrintBlock::BuildColumns()
{
    theColumnBuilder.BuildColumns(m_pData, m_nRecordsFilled);
}

} // namespace corvale
