/*
 * Carries values between a dialog's members and its controls, in the direction fixed at
 * construction. Each exchange first looks at the shared failure flag, so after one failure the
 * remaining calls in a dialog's list do nothing and the user sees a single message. Range checks
 * look at the member, not the control, so they must follow the exchange that filled it.
 */
#include "driver/DataExchange.h"

#include "driver/DriverErrors.h"
#include "driver/DriverUi.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace corvale {

namespace {

std::string_view Trimmed(const std::string& text)
{
    std::string_view t(text);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// The whole text, blanks around it aside, is one number.
template <class T> bool ParseWhole(const std::string& text, T& value)
{
    // from_chars skips no blanks and takes no plus sign, so both are removed beforehand. For an
    // int, "3.5" parses as 3 but stops at the point, and the end test then refuses it.
    std::string_view t = Trimmed(text);
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
            return false;
    }
    T parsed{};
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return false;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(parsed))
            return false;
    // Written only on success, so a refused text leaves the dialog's member as it was.
    value = parsed;
    return true;
}

// The message text with %1 and %2 replaced.
std::string Formatted(int id, const std::string& first, const std::string& second)
{
    std::string text = LoadString(id);
    // Only the first occurrence of each mark is replaced, and a text without the mark stays as it
    // is. With limits 1 and 9, "%1 to %2" becomes "1 to 9".
    for (auto [mark, value] : {std::pair{"%1", &first}, std::pair{"%2", &second}}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, 2, *value);
    }
    return text;
}

} // namespace

void CDataExchange::Fail(int id, const std::string& message)
{
    m_bFailed = true;
    DriverUi().ShowMessage(message, 0);
    m_controls.SetFocus(id);
}

void CDataExchange::Text(int id, int& value)
{
    if (m_bFailed)
        return;
    if (!m_bSaveAndValidate) {
        m_controls.SetText(id, std::to_string(value));
        return;
    }
    if (!ParseWhole(m_controls.GetText(id), value))
        Fail(id, LoadString(drivererror::kParseInt));
}

void CDataExchange::Text(int id, double& value)
{
    if (m_bFailed)
        return;
    if (!m_bSaveAndValidate) {
        // Fifteen digits hide binary rounding: 0.1 is shown as 0.1, not as a long run of digits.
        m_controls.SetText(id, profile::FormatDouble(value, "%.15g"));
        return;
    }
    if (!ParseWhole(m_controls.GetText(id), value))
        Fail(id, LoadString(drivererror::kParseReal));
}

void CDataExchange::Text(int id, std::string& value)
{
    if (m_bFailed)
        return;
    if (m_bSaveAndValidate)
        value = m_controls.GetText(id);
    else
        m_controls.SetText(id, value);
}

void CDataExchange::Check(int id, int& value)
{
    if (m_bFailed)
        return;
    if (m_bSaveAndValidate)
        value = m_controls.GetCheck(id);
    else
        m_controls.SetCheck(id, value);
}

void CDataExchange::ListIndex(int id, int& value)
{
    if (m_bFailed)
        return;
    if (m_bSaveAndValidate)
        value = m_controls.GetCurSel(id);
    else
        m_controls.SetCurSel(id, value);
}

void CDataExchange::MinMaxInt(int id, int value, int min, int max)
{
    // Both limits are themselves allowed. When the controls are being filled nothing is checked,
    // so a member out of range is still shown.
    if (m_bFailed || !m_bSaveAndValidate || (value >= min && value <= max))
        return;
    Fail(id, Formatted(drivererror::kParseIntRange, std::to_string(min), std::to_string(max)));
}

void CDataExchange::MinMaxDouble(int id, double value, double min, double max)
{
    if (m_bFailed || !m_bSaveAndValidate || (value >= min && value <= max))
        return;
    Fail(id, Formatted(drivererror::kParseRealRange, profile::FormatDouble(min, "%g"),
                       profile::FormatDouble(max, "%g")));
}

} // namespace corvale
