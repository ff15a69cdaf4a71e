/*
 * Streams four one-bit layers to a printer driver library. The layers are checked and recorded in
 * the plane fields, then copied for the run, which loads the library, resolves its functions,
 * starts a task, writes rows as the library accepts them and flushes until it answers 1. Each way
 * out of the run other than that answer leaves done false, and the code after the run picks the
 * message and the clean-up from that.
 */
#include "app/printing/PlanePrintJob.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/AppServices.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/printing/DriverModule.h"
#include "driver/QelInterface.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "engine/StatusProgress.h"
#include "resources/app/AppStrings.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

constexpr char kProgressCaption[] = "Sendto Printer";

// Marks the planes as being printed for the lifetime of the run.
class CPrintingPlanes {
public:
    CPrintingPlanes(CRasterImage* (&record)[4], CRasterImage* const (&planes)[4]) : m_record(record)
    {
        std::copy(planes, planes + 4, m_record);
    }
    // Runs on each exit from SendToPrinter, after the closing message and the library's Free, so
    // IsRunning stays true while the message box is up.
    ~CPrintingPlanes() { std::fill(m_record, m_record + 4, nullptr); }
    CPrintingPlanes(const CPrintingPlanes&) = delete;
    CPrintingPlanes& operator=(const CPrintingPlanes&) = delete;

private:
    CRasterImage* (&m_record)[4];
};

std::span<CRasterImage* const> LayersOf(const CMirelDoc* document)
{
    if (document == nullptr)
        return {};
    // A negative layer count becomes 0 and a count above the stored layers is cut to them:
    // m_nLayerCount 6 with 4 stored layers gives 4.
    const size_t count = std::min(document->m_layers.size(), size_t(std::max(document->m_nLayerCount, 0)));
    return {document->m_layers.data(), count};
}

} // namespace

bool CPlanePrintJob::SetPlanes(const CMirelDoc* document)
{
    return SetPlanes(LayersOf(document));
}

bool CPlanePrintJob::SendToPrinter(CMirelDoc* document)
{
    return SendToPrinter(LayersOf(document), theApp.m_nPrinterModel);
}

bool CPlanePrintJob::IsPrinting(const CMirelDoc* document) const
{
    for (const CRasterImage* layer : LayersOf(document)) {
        if (IsPrinting(layer))
            return true;
    }
    return false;
}

bool CPlanePrintJob::SetPlanes(std::span<CRasterImage* const> layers)
{
    // A wrong layer count leaves the plane fields as they were; past this point they are
    // overwritten even when the result is false.
    if (layers.size() != 4)
        return false;
    m_pPlane0 = layers[0];
    m_pPlane1 = layers[1];
    m_pPlane2 = layers[2];
    m_pPlane3 = layers[3];
    const CRasterImage* planes[4] = {m_pPlane0, m_pPlane1, m_pPlane2, m_pPlane3};
    // Plane 0 is tested first, so a null there returns before its size is read for comparison with
    // the others.
    for (const CRasterImage* plane : planes) {
        if (plane == nullptr || plane->GetBitsPerPixel() != 1 || plane->GetWidth() != m_pPlane0->GetWidth() ||
            plane->GetHeight() != m_pPlane0->GetHeight())
            return false;
    }
    return true;
}

void CPlanePrintJob::ForgetLayers(std::span<CRasterImage* const> layers)
{
    // Clears the plane fields only. The running job's planes in m_printing stay, so layers that
    // IsPrinting reports must live until the job ends.
    for (CRasterImage* layer : layers)
        for (CRasterImage** plane : {&m_pPlane0, &m_pPlane1, &m_pPlane2, &m_pPlane3})
            if (*plane == layer)
                *plane = nullptr;
}

bool CPlanePrintJob::RecordsPlane(const CRasterImage* image) const
{
    return image != nullptr &&
           (image == m_pPlane0 || image == m_pPlane1 || image == m_pPlane2 || image == m_pPlane3);
}

bool CPlanePrintJob::IsPrinting(const CRasterImage* image) const
{
    // The idle record holds four nulls, so without the null test a null image would count as
    // printing.
    return image != nullptr && std::find(m_printing, m_printing + 4, image) != m_printing + 4;
}

bool CPlanePrintJob::SendToPrinter(std::span<CRasterImage* const> layers, int printerModel)
{
    if (!SetPlanes(layers))
        return false;
    m_nWidth = m_pPlane0->GetWidth();
    m_nHeight = m_pPlane0->GetHeight();
    // The run keeps its own copy: the plane fields follow whatever document
    // the idle update checks next.
    CRasterImage* const planes[4] = {m_pPlane0, m_pPlane1, m_pPlane2, m_pPlane3};
    const int width = m_nWidth;
    const int height = m_nHeight;
    const CPrintingPlanes printing(m_printing, planes);

    // Declared outside the run so that the clean-up below can reach it; still null when the load
    // or an earlier lookup failed.
    decltype(&QelCancelTask) cancelTask = nullptr;
    bool refused = false;
    bool done = false;
    RunGuarded([&] {
        theDriverModule.LoadModelLibrary(printerModel);
        const auto startTask = theDriverModule.ResolveFunction<decltype(&QelStartTask)>("QelStartTask");
        cancelTask = theDriverModule.ResolveFunction<decltype(&QelCancelTask)>("QelCancelTask");
        const auto taskFlush = theDriverModule.ResolveFunction<decltype(&QelTaskFlush)>("QelTaskFlush");
        const auto writeOne = theDriverModule.ResolveFunction<decltype(&QelWriteOne)>("QelWriteOne");
        const auto canWriteNext = theDriverModule.ResolveFunction<decltype(&QelCanWriteNext)>("QelCanWriteNext");

        // The library has told the user why and keeps no task open.
        if (startTask(width, height) == 0) {
            refused = true;
            return;
        }

        // Zero-filled, so the padding past the width never carries ink.
        const size_t rowBytes = size_t((int64_t(width) + 31) / 32 * 4);
        // Rows are padded to whole 32-bit words: a width of 100 gives (100 + 31) / 32 * 4 = 16
        // bytes for each plane.
        std::vector<uint8_t> buffers[4];
        unsigned char* rows[4];
        for (int k = 0; k < 4; ++k) {
            buffers[k].assign(rowBytes, 0);
            rows[k] = buffers[k].data();
        }

        CStatusProgress progress(height, kProgressCaption);
        int row = 0;
        while (!done) {
            // Stepped on each pass, also while the library is busy or flushing, so Esc can break a
            // job whose row count stands still.
            if (progress.Step(row) == kEscCode)
                throw int(IDS_USER_BREAK);
            if (row < height) {
                const int answer = canWriteNext();
                if (answer == -1)
                    return;
                // An answer other than 1 or -1 means the same row is tried again on the next pass.
                if (answer == 1) {
                    for (int k = 0; k < 4; ++k)
                        planes[k]->GetPackedRow(buffers[k].data(), row);
                    if (writeOne(rows) != 1)
                        return;
                    ++row;
                }
            }
            // Once the last row is written the same pass goes on to the flush, and later passes
            // only flush, until the library answers 1 or -1.
            if (row < height)
                continue;
            const int answer = taskFlush();
            if (answer == -1)
                return;
            done = answer == 1;
        }
    });
    // A refused start skips the cancel call and the closing message, and leaves the library
    // loaded.
    if (refused)
        return false;

    if (done) {
        AppMessageBox(IDS_PRINT_COMPLETED);
    } else {
        if (cancelTask != nullptr)
            cancelTask();
        AppMessageBox(IDS_PRINT_CANCELED);
    }
    // False when no library was loaded, as after a failed load.
    return theDriverModule.Free();
}

} // namespace corvale
