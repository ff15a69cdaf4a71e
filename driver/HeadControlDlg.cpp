/*
 * Shows and edits the voltage and viscosity curves, and moves voltage curves and EF factors
 * between the dialog, its files and the printer's heads. Curves are kept one per colour but EF
 * factors one per head; m_dShownEF is only the edit field's copy of the selected head's factor and
 * has to be stored in m_dEF before that array is saved or uploaded. A download gathers curves and
 * factors in copies, and an upload encodes all its banks, before either commits anything.
 */
#include "driver/HeadControlDlg.h"

#include "driver/DriverErrors.h"
#include "driver/DriverReport.h"
#include "driver/DriverUi.h"
#include "driver/HeadBankCodec.h"
#include "driver/HeadBanks.h"
#include "driver/models/ModelProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace corvale {

namespace {

constexpr Rgb kBlack = 0x000000;
// Ink colours of the viscosity curves; black ink as grey.
constexpr std::array<Rgb, 4> kInkColours = {0x00FFFF, 0xFF00FF, 0xFFFF00, 0x7F7F7F};
// The index order shared by HeadColour, kInkColours and the curve sets: 0 C, 1 M, 2 Y, 3 K.
constexpr char kColourLetters[] = "CMYK";
// The printer's bank and sensor buffers never exceed this.
constexpr int kBufferBytes = 64;
// Uploads take the curve this far below each voltage byte's temperature.
constexpr double kUploadTemperatureOffset = 0.2;

// Pixel coordinate of a curve point; far-off values stay far off without overflowing.
int Pixel(double value)
{
    return static_cast<int>(std::lround(std::clamp(value, -1.0e6, 1.0e6)));
}

int Rounded(double value)
{
    return static_cast<int>(value + 0.5);
}

// The two failures are kept apart because an all-heads download may give up at once after a failed
// command, but still reads the sensors after a factor out of range.
enum class EBankRead { Read, CommandFailed, EfOutOfRange };

// One head's bank from the printer: its EF factor and, when asked, its
// voltage bytes as points of `curve`, from the last byte to the first.
EBankRead ReadHeadBank(int head, double efMin, double efMax, CHeadCurve* curve, double& ef)
{
    unsigned char bank[kBufferBytes] = {};
    if (HeadBankCommand(kReadBank, head, bank) != 0)
        return EBankRead::CommandFailed;
    const int voltages = VoltageByteCount();
    const double read = DecodeEf(bank[voltages]);
    // Checked before any voltage is decoded, because DecodeVoltage divides by the factor. On this
    // return neither curve nor ef has been touched.
    if (!(read >= efMin && read <= efMax))
        return EBankRead::EfOutOfRange;
    ef = read;
    // Byte 0 is the warmest, so going backwards inserts the points by rising temperature.
    if (curve != nullptr)
        for (int j = voltages - 1; j >= 0; --j)
            curve->Insert(VoltageByteTemperature(j), DecodeVoltage(bank[j], read));
    return EBankRead::Read;
}

} // namespace

CHeadControlDlg::CHeadControlDlg()
{
    m_dEF.fill(1.0);
}

int CHeadControlDlg::HeadCount()
{
    return ActiveModel().headCount;
}

int CHeadControlDlg::HeadColour(int head)
{
    // Heads run from black to cyan, the reverse of the colour index: with three heads per colour,
    // heads 0 to 2 give 3 (K) and heads 9 to 11 give 0 (C).
    return 3 - head / ActiveModel().maxHeadsPerColour;
}

std::string CHeadControlDlg::HeadName(int head)
{
    return "Head" + std::to_string(head) + "-" + kColourLetters[HeadColour(head)];
}

bool CHeadControlDlg::IsHeadPresent(int head)
{
    // m_nHeadCounts is one less than the heads in use per colour. With three places per colour and
    // a value of 1, heads 0, 1, 3 and 4 are present while 2 and 5 are not.
    return head >= 0 && head < HeadCount() &&
           head % ActiveModel().maxHeadsPerColour <= theDriverSettings.m_nHeadCounts;
}

void CHeadControlDlg::DoDataExchange(CDataExchange& dx)
{
    dx.Check(kAllHeads, m_bAllHeads);
    dx.ListIndex(kHeadList, m_nHead);
    // Without a usable selection the first head is taken, since the handlers index m_dEF with
    // m_nHead unchecked. This stands before the EF check so that it holds even when the factor is
    // refused.
    if (dx.SaveAndValidate() && (m_nHead < 0 || m_nHead >= HeadCount()))
        m_nHead = 0;
    dx.Text(kEfEdit, m_dShownEF);
    dx.MinMaxDouble(kEfEdit, m_dShownEF, kEfMin, kEfMax);
    dx.Text(kViscosityPathEdit, m_strViscosityPath);
    dx.Text(kVoltagePathEdit, m_strVoltagePath);
    for (int h = 0; h < HeadCount(); ++h)
        dx.Text(kTemperatureEdits[h], m_dTemperatures[h]);
}

bool CHeadControlDlg::OnInitDialog()
{
    LoadProfile();
    CDriverDialog::OnInitDialog();
    EnableHeadEdits();
    return true;
}

// A path is taken over only when its file could be read. Heads that the EF list does not reach
// keep the constructor's 1.0.
void CHeadControlDlg::LoadProfile()
{
    std::string viscosity;
    std::string voltage;
    theDriverSettings.LoadCurveFiles(viscosity, voltage);
    ReadViscosityFile(viscosity);
    ReadVoltageFile(voltage);
    const std::vector<double> ef = theDriverSettings.LoadEfValues();
    for (int h = 0; h < HeadCount() && h < int(ef.size()); ++h)
        // A factor the file cannot mean would scale every voltage into nonsense.
        m_dEF[h] = std::isfinite(ef[h]) && ef[h] > 0.0 ? ef[h] : 1.0;
    m_dShownEF = m_dEF[m_nHead];
}

void CHeadControlDlg::SaveProfile() const
{
    theDriverSettings.SaveCurveFiles(m_strViscosityPath, m_strVoltagePath);
    theDriverSettings.SaveEfValues(std::vector<double>(m_dEF.begin(), m_dEF.begin() + HeadCount()));
}

void CHeadControlDlg::EnableHeadEdits()
{
    if (m_pView == nullptr)
        return;
    for (int h = 0; h < HeadCount(); ++h)
        m_pView->EnableControl(kTemperatureEdits[h], IsHeadPresent(h));
}

void CHeadControlDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    m_dEF[m_nHead] = m_dShownEF;
    SaveProfile();
    EndDialog(kIdOk);
}

void CHeadControlDlg::OnHeadSelChange()
{
    // The EF shown belongs to the head being left until the new one shows its own.
    const int left = m_nHead;
    // Going from head 2 to head 5, UpdateData sets m_nHead to 5 while the field still holds head
    // 2's factor, which therefore goes to entry 2. A refused value is dropped and head 2 keeps its
    // old factor.
    if (UpdateData(true))
        m_dEF[left] = m_dShownEF;
    m_dShownEF = m_dEF[m_nHead];
    UpdateData(false);
    if (m_pView != nullptr)
        m_pView->Invalidate();
}

void CHeadControlDlg::OnAllClicked()
{
    UpdateData(true);
    if (m_pView != nullptr)
        m_pView->Invalidate();
}

// Reports only a file with too few points. For a file not read the caller decides: LoadProfile
// passes over it silently, while OnReadFile adds its own message after either failure.
bool CHeadControlDlg::ReadCurves(const std::string& path, ECurveKind kind, CCurveSet& curves,
                                 std::string& curvesPath)
{
    switch (ReadCurveFile(path, kind, curves)) {
    case ECurveRead::Read:
        curvesPath = path;
        return true;
    case ECurveRead::TooFewPoints:
        DriverReportError(drivererror::kLoadFailed);
        return false;
    case ECurveRead::NotRead:
        break;
    }
    return false;
}

bool CHeadControlDlg::ReadVoltageFile(const std::string& path)
{
    return ReadCurves(path, ECurveKind::Voltage, m_voltageCurves, m_strVoltagePath);
}

bool CHeadControlDlg::ReadViscosityFile(const std::string& path)
{
    return ReadCurves(path, ECurveKind::Viscosity, m_viscosityCurves, m_strViscosityPath);
}

bool CHeadControlDlg::WriteVoltageFile(const std::string& path)
{
    std::vector<CCurveRow> rows;
    if (!VoltageFileRows(m_voltageCurves, rows) || !WriteVoltageFileRows(path, rows))
        return false;
    m_strVoltagePath = path;
    return true;
}

void CHeadControlDlg::OnReadFile(ECurveKind kind)
{
    // Fetches pending edits first, because the UpdateData(false) after a successful read rewrites
    // the controls from the members.
    UpdateData(true);
    CFileChoice choice;
    choice.filter =
        kind == ECurveKind::Voltage ? "Voltage Files (*.crv)|*.crv||" : "Viscos Files (*.ink)|*.ink||";
    std::string path;
    if (!DriverUi().ChooseFile(choice, path))
        return;
    const bool read = kind == ECurveKind::Voltage ? ReadVoltageFile(path) : ReadViscosityFile(path);
    if (!read) {
        DriverReportError(drivererror::kInvalidFile);
        return;
    }
    UpdateData(false);
    if (m_pView != nullptr)
        m_pView->Invalidate();
}

void CHeadControlDlg::OnReadCurve()
{
    OnReadFile(ECurveKind::Voltage);
}

void CHeadControlDlg::OnReadViscosity()
{
    OnReadFile(ECurveKind::Viscosity);
}

void CHeadControlDlg::OnSaveCurve()
{
    std::vector<CCurveRow> rows;
    const bool valid = std::all_of(m_voltageCurves.begin(), m_voltageCurves.end(),
                                   [](const CHeadCurve& c) { return c.IsValid(); });
    // Tested before the chooser opens, so that no name is asked for when the curves cannot be
    // written. The rows serve only this test; WriteVoltageFile builds its own.
    if (!valid || !VoltageFileRows(m_voltageCurves, rows)) {
        DriverReportError(drivererror::kInvalidVoltageCurve);
        return;
    }
    UpdateData(true);
    CFileChoice choice;
    choice.save = true;
    choice.filter = "Voltage Files (*.crv)|*.crv||";
    choice.defaultExtension = "crv";
    std::string path;
    if (!DriverUi().ChooseFile(choice, path))
        return;
    if (!WriteVoltageFile(path)) {
        DriverReportError(drivererror::kInvalidFile);
        return;
    }
    UpdateData(false);
}

void CHeadControlDlg::OnDownload()
{
    const CModelProfile& model = ActiveModel();
    CWaitCursor wait;
    UpdateData(true);
    const int n = HeadCount();
    // Banks are read into these copies, so a failure below leaves the dialog's curves and EF
    // factors as they were.
    CCurveSet curves;
    std::array<double, kMaxHeads> ef = m_dEF;
    bool stopped = false;
    if (m_bAllHeads) {
        for (int h = 0; h < n && !stopped; ++h) {
            // A colour's curve comes from its first head alone, while every head gives its EF
            // factor. With three heads per colour, heads 0, 3, 6 and 9 fill K, Y, M and C.
            CHeadCurve* curve = h % model.maxHeadsPerColour == 0 ? &curves[HeadColour(h)] : nullptr;
            const EBankRead read = ReadHeadBank(h, kEfMin, kEfMax, curve, ef[h]);
            if (read == EBankRead::CommandFailed && !model.readsTemperaturesAfterBankFailure) {
                DriverReportError(drivererror::kDownloadFailed);
                return;
            }
            // Remembered rather than reported here: the sensors are still read, and the failure is
            // shown after them.
            stopped = read != EBankRead::Read;
        }
    } else if (ReadHeadBank(m_nHead, model.singleHeadEfMin, model.singleHeadEfMax,
                            &curves[HeadColour(m_nHead)], ef[m_nHead]) != EBankRead::Read) {
        DriverReportError(drivererror::kDownloadFailed);
        return;
    }

    unsigned char sensors[kBufferBytes] = {};
    if (HeadBankCommand(kReadTemperatures, 0, sensors) != 0 || sensors[0] != n) {
        DriverReportError(drivererror::kDownloadFailed);
        return;
    }
    for (int h = 0; h < n; ++h)
        m_dTemperatures[h] = IsHeadPresent(h) ? SensorTemperature(sensors[h + 1]) : 0.0;
    const bool valid = m_bAllHeads ? std::all_of(curves.begin(), curves.end(),
                                                 [](const CHeadCurve& c) { return c.IsValid(); })
                                   : curves[HeadColour(m_nHead)].IsValid();
    if (stopped || !valid) {
        DriverReportError(drivererror::kDownloadFailed);
        return;
    }

    if (m_bAllHeads) {
        m_voltageCurves = curves;
        m_dEF = ef;
    } else {
        // One head replaces the curve its whole colour shares, but only its own factor.
        m_voltageCurves[HeadColour(m_nHead)] = curves[HeadColour(m_nHead)];
        m_dEF[m_nHead] = ef[m_nHead];
    }
    m_dShownEF = m_dEF[m_nHead];
    UpdateData(false);
    if (m_pView != nullptr)
        m_pView->Invalidate();
}

void CHeadControlDlg::OnUpload()
{
    if (!UpdateData(true))
        return;
    const CModelProfile& model = ActiveModel();
    const int colour = HeadColour(m_nHead);
    const bool valid = m_bAllHeads ? std::all_of(m_voltageCurves.begin(), m_voltageCurves.end(),
                                                 [](const CHeadCurve& c) { return c.IsValid(); })
                                   : m_voltageCurves[colour].IsValid();
    if (!valid)
        return;
    CWaitCursor wait;
    // The banks are built from m_dEF, so the edited factor must be stored there first.
    m_dEF[m_nHead] = m_dShownEF;

    std::vector<int> heads;
    for (int h = 0; h < HeadCount(); ++h)
        if (m_bAllHeads || h == m_nHead)
            heads.push_back(h);
    // Every bank is built before any is written: a byte the printer cannot
    // hold, or an EF factor a download would refuse, writes nothing at all.
    const double efMin = m_bAllHeads ? kEfMin : model.singleHeadEfMin;
    const double efMax = m_bAllHeads ? kEfMax : model.singleHeadEfMax;
    const int voltages = VoltageByteCount();
    std::vector<std::array<unsigned char, kBufferBytes>> banks(heads.size());
    for (size_t i = 0; i < heads.size(); ++i) {
        const int h = heads[i];
        const CHeadCurve& curve = m_voltageCurves[HeadColour(h)];
        bool fits = EncodeEf(m_dEF[h], banks[i][voltages]);
        // The factor is judged as the printer will hold it, in hundredths: 1.234 is stored as 123
        // and checked as 1.23.
        const double efRead = DecodeEf(banks[i][voltages]);
        fits = fits && efRead >= efMin && efRead <= efMax;
        // A byte for 30 degrees takes the curve's value at 29.8. The loop ends at the first
        // voltage a byte cannot hold.
        for (int j = 0; fits && j < voltages; ++j)
            fits = EncodeVoltage(curve.Evaluate(VoltageByteTemperature(j) - kUploadTemperatureOffset), m_dEF[h],
                                 banks[i][j]);
        if (!fits) {
            DriverReportError(drivererror::kUploadFailed);
            return;
        }
    }
    // Banks go out one by one: when one fails, those already sent stay written and the rest are
    // not sent.
    for (size_t i = 0; i < heads.size(); ++i)
        if (HeadBankCommand(kWriteBank, heads[i], banks[i].data()) != 0) {
            DriverReportError(drivererror::kUploadFailed);
            return;
        }
}

void CHeadControlDlg::OnPaint(ICurvePainter& painter, const CRect& area)
{
    DrawAxes(painter, area);
    if (m_pView == nullptr)
        return;
    // Taken from the controls, not the members, so painting needs no UpdateData and does not
    // validate an edit in progress.
    int head = m_pView->GetCurSel(kHeadList);
    if (head < 0 || head >= HeadCount())
        head = 0;
    const bool all = m_pView->GetCheck(kAllHeads) != 0;
    for (int c = 0; c < 4; ++c) {
        if (!all && c != HeadColour(head))
            continue;
        DrawCurve(painter, area, m_voltageCurves[c], kBlack);
        DrawCurve(painter, area, m_viscosityCurves[c], kInkColours[c]);
    }
}

// The width spans 40 degrees and the height 30 units, scales that DrawCurve has to share. In an
// area 400 pixels wide a degree takes 10 pixels, so the mark for 20 sits 200 pixels from the left
// edge.
void CHeadControlDlg::DrawAxes(ICurvePainter& painter, const CRect& a) const
{
    const double sx = (a.right - a.left) * 0.025;
    const double sy = (a.bottom - a.top) / 30.0;
    char label[16];
    painter.Line({a.left, a.bottom}, {a.right, a.bottom});
    for (int d = 0; d <= 40; ++d) {
        const int x = a.left + Rounded(d * sx);
        const int length = d % 10 == 0 ? 12 : d % 5 == 0 ? 8 : 5;
        painter.Line({x, a.bottom - length}, {x, a.bottom});
        if (d % 10 == 0) {
            std::snprintf(label, sizeof label, d == 40 ? "%2d C" : "%2d", d);
            painter.Text({x - 10, a.bottom}, label);
        }
    }
    painter.Line({a.left, a.top}, {a.left, a.bottom});
    painter.Line({a.left, a.bottom}, {a.right, a.bottom});
    painter.Line({a.right, a.bottom}, {a.right, a.top});
    painter.Line({a.right, a.top}, {a.left, a.top});
    for (int f = 0; f <= 30; ++f) {
        const int y = a.bottom - Rounded(f * sy);
        const int length = f % 10 == 0 ? 12 : f % 5 == 0 ? 8 : 5;
        painter.Line({a.left - length, y}, {a.left, y});
        if (f % 10 == 0) {
            std::snprintf(label, sizeof label, f == 30 ? "%2d V/CP" : "%2d", f);
            painter.Text({a.left - 20, y - 10}, label);
        }
    }
}

// Draws nothing for an invalid curve. In an area 300 pixels high, 12 V lies 120 pixels above the
// bottom edge. Points beyond the axes are passed to the painter unclipped, limited only by Pixel.
void CHeadControlDlg::DrawCurve(ICurvePainter& painter, const CRect& a, const CHeadCurve& curve,
                                Rgb colour) const
{
    if (!curve.IsValid())
        return;
    const double sx = (a.right - a.left) * 0.025;
    const double sy = (a.bottom - a.top) / 30.0;
    std::vector<CPoint> points;
    for (int i = 0; i < curve.Count(); ++i) {
        double t = 0;
        double v = 0;
        curve.GetPoint(i, &t, &v);
        points.push_back({Pixel(a.left + t * sx), Pixel(a.bottom - v * sy)});
    }
    painter.Polyline(points, colour);
}

} // namespace corvale
