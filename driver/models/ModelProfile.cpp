/*
 * Holds the active profile as a pointer, so a selected profile must outlive its use.
 */
#include "driver/models/ModelProfile.h"

namespace corvale {

namespace {
const CModelProfile* g_pActiveModel = &kR920A;
} // namespace

const CModelProfile& ActiveModel()
{
    return *g_pActiveModel;
}

void SelectModel(const CModelProfile& model)
{
    g_pActiveModel = &model;
}

} // namespace corvale
