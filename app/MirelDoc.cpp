#include "app/MirelDoc.h"

#include "app/printing/PlanePrintJob.h"
#include "engine/RasterImage.h"

namespace corvale {

CMirelDoc::CMirelDoc() = default;

bool CMirelDoc::CanCloseFrame(CChildFrame* frame)
{
    return !thePrintJob.IsPrinting(this) && CDocument::CanCloseFrame(frame);
}

CMirelDoc::~CMirelDoc()
{
    for (CRasterImage* layer : m_layers)
        delete layer;
}

} // namespace corvale
