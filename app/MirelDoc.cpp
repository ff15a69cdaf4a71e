#include "app/MirelDoc.h"

#include "engine/RasterImage.h"

namespace corvale {

CMirelDoc::CMirelDoc() = default;

CMirelDoc::~CMirelDoc()
{
    for (CRasterImage* layer : m_layers)
        delete layer;
}

} // namespace corvale
