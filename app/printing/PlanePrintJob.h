// The four-plane print job: streams the four one-bit layers of a document,
// row by row, to the printer model's driver library.
#pragma once

#include <span>

namespace corvale {

class CMirelDoc;
class CRasterImage;

class CPlanePrintJob {
public:
    // Records layers 0 to 3 of a document of four layers in the plane fields;
    // true when all four are one-bit images of one size. False for no document.
    bool SetPlanes(const CMirelDoc* document);
    // Prints the document through the library of theApp's printer model;
    // every failure is reported here. True when the job freed the library at
    // its end.
    bool SendToPrinter(CMirelDoc* document);
    // Whether a job runs, and whether it reads the document's layers: such a
    // document must stay open.
    bool IsRunning() const { return m_printing[0] != nullptr; }
    bool IsPrinting(const CMirelDoc* document) const;

    // The same over a document's layers and a printer model.
    bool SetPlanes(std::span<CRasterImage* const> layers);
    bool SendToPrinter(std::span<CRasterImage* const> layers, int printerModel);
    bool IsPrinting(const CRasterImage* image) const;
    // A document's layers are going: no plane field may point at them afterwards.
    void ForgetLayers(std::span<CRasterImage* const> layers);
    // Whether a plane field records the image.
    bool RecordsPlane(const CRasterImage* image) const;

private:
    // The idle update of the print button rewrites these at every pass.
    CRasterImage* m_pPlane2 = nullptr;
    CRasterImage* m_pPlane1 = nullptr;
    CRasterImage* m_pPlane0 = nullptr;
    CRasterImage* m_pPlane3 = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // The planes of the running job, layers 0 to 3; null when idle.
    CRasterImage* m_printing[4] = {};
};

extern CPlanePrintJob thePrintJob;

} // namespace corvale
