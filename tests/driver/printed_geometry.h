// Where the printed planes are rebuilt from a job's column records: the
// reference geometry (written from the printer's documented tables, not from
// the driver) of the head settings in the library's INI file.
#pragma once

#include "driver/DriverSettings.h"
#include "driver/models/ModelProfile.h"
#include "emulator/PrintedPlanes.h"
#include "reference_tables.h"

namespace corvale::testing {

// The head settings of the library's INI file, as the reference geometry takes them.
inline reference::Settings ReferenceSettings(const CModelProfile& model, int mode, bool bidirectional)
{
    SelectModel(model);
    CDriverSettings settings;
    settings.LoadBasic();
    settings.LoadSystem();
    reference::Settings r;
    r.fourHead = model.slantedHeads;
    r.mode = mode;
    r.bidirectional = bidirectional;
    r.ignoreX = settings.m_nINGOREPTX != 0;
    r.ignoreY = settings.m_nINGOREPTY != 0;
    r.headsPerColour = settings.HeadsPerColour();
    r.groupY = settings.m_nSysGroupY;
    r.headX = settings.m_nSysHeadX;
    r.nozzleX = settings.m_nSysNozzleX;
    r.nozzleY = settings.m_nSysNozzleY;
    r.nozzleY[0] = 0;
    r.biComp = settings.m_nSysBiComp;
    return r;
}

inline emulator::PlaneGeometry PrintedGeometry(const CModelProfile& model, int mode, bool bidirectional, int width,
                                               int height)
{
    return reference::PlaneGeometryOf(ReferenceSettings(model, mode, bidirectional), width, height);
}

} // namespace corvale::testing
