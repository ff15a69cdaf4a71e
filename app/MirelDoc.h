// The document: a stack of layer images with one active layer.
#pragma once

#include <vector>

#include "app/Document.h"

namespace corvale {

class CRasterImage;

class CMirelDoc : public CDocument {
public:
    CMirelDoc();
    ~CMirelDoc() override;

    int GetActiveLayer() const { return m_nActiveLayer; }
    // Not while the print job reads the layers.
    bool CanCloseFrame(CChildFrame* frame) override;

    int m_nActiveLayer = -1;
    std::vector<CRasterImage*> m_layers;
    int m_nLayerCount = 0;
};

} // namespace corvale
