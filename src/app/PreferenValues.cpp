/*
 * Converts between the stored settings and the text and tick boxes of the preferences window, and
 * validates what is typed. The row count is stored as rows − 1 (0..15) but shown as 1..16, and
 * ApplyPreferenValues converts it back.
 */
#include "app/PreferenValues.h"

#include "app/AppSettings.h"
#include "params/ValueFormat.h"

namespace
{
constexpr int MaxRows = 16;

QString UpperCase(QString text)
{
    // Character by character, so that no letter grows into two.
    for (QChar &c : text)
        c = c.toUpper();
    return text;
}
}

PreferenValues PreferenValuesFrom(const AppSettings &settings)
{
    PreferenValues values;
    values.saveWindowsWhenQuit = settings.SaveWindowsWhenQuit;
    values.logoOnBackground = settings.LogoOnBackground;
    values.driveOnBackground = settings.DriveOnBackground;
    values.extensionText = QStringLiteral(".") + settings.ParameterFileExtension;
    values.traceThick = settings.ScopeTraceWidth != 1;
    values.scopeListFull = settings.ScopeParamListFull;
    values.rowCountText = QString::number(qBound(1, settings.ParamEditorRows + 1, MaxRows));
    // The window always opens with the full editor list ticked, whatever ParamEditorFullList
    // holds.
    values.editorListFull = true;
    values.recordLineLog = settings.RecordLineLog;
    return values;
}

int PreferenRowCount(const QString &text, int currentCount)
{
    const QString t = text.trimmed();
    bool hasDigit = false;
    for (const QChar c : t)
        hasDigit = hasDigit || c.isDigit();
    if (!hasDigit)
        return currentCount;
    const double value = ParseNumber(t);
    // The negated test also catches a NaN result, so "0" and any unparsable number give 1.
    if (!(value >= 1.0))
        return 1;
    // Large values are capped before rounding, so the int conversion cannot overflow: "20" gives
    // 16 and "2.5" gives 2.
    if (value >= MaxRows)
        return MaxRows;
    return qBound(1, int(RoundHalfEven(value)), MaxRows);
}

QString PreferenExtensionOnEnter(const QString &text)
{
    // For example, "abcd" becomes ".ABC" and "a.b" becomes "A.B".
    if (!text.contains(QLatin1Char('.')))
        return QStringLiteral(".") + UpperCase(text.left(3));
    return UpperCase(text);
}

bool ApplyPreferenValues(AppSettings &settings, const PreferenValues &values)
{
    // The comparison runs before the assignments below, which overwrite the old values.
    const bool backgroundChanged = settings.LogoOnBackground != values.logoOnBackground
                                   || settings.DriveOnBackground != values.driveOnBackground;
    settings.SaveWindowsWhenQuit = values.saveWindowsWhenQuit;
    settings.LogoOnBackground = values.logoOnBackground;
    settings.DriveOnBackground = values.driveOnBackground;
    settings.ScopeTraceWidth = values.traceThick ? 2 : 1;
    settings.ScopeParamListFull = values.scopeListFull;
    // The current count is passed as rows + 1, and the result goes back to the stored rows − 1
    // form.
    settings.ParamEditorRows = PreferenRowCount(values.rowCountText, settings.ParamEditorRows + 1) - 1;
    settings.ParamEditorFullList = values.editorListFull;
    settings.RecordLineLog = values.recordLineLog;
    // An emptied box keeps the extension: parameter files always need one.
    const QString extension = NormaliseParameterFileExtension(values.extensionText);
    if (!extension.isEmpty())
        settings.ParameterFileExtension = extension;
    return backgroundChanged;
}
