/*
 * Turns the parameter catalogue into the bit editor's row names and window title, and packs the
 * sixteen bit cells back into one word; each function reads only its arguments.
 */
#include "views/BitEditorModel.h"

#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"

const QString NoParameterTitle = QStringLiteral("No Parameter to Edit");

QString BitEditorRowName(const ParameterCatalogue &catalogue, int parameter, int bit)
{
    const QString label = catalogue.bitLabel(parameter, bit);
    if (!label.isEmpty())
        return label;
    return QStringLiteral("bit ") + QString::number(bit);
}

QString BitEditorTitle(const ParameterCatalogue &catalogue, int parameter)
{
    const QString name = catalogue.name(parameter);
    // Names of three characters or fewer count as no name.
    if (name.size() > 3)
        return QStringLiteral("P%1  %2").arg(parameter).arg(name);
    return QStringLiteral("Parameter %1").arg(parameter);
}

int WordFromBitTexts(const QStringList &texts)
{
    int sum = 0;
    // Cells past bit 15 are ignored, and a cell other than exactly "1" counts as clear.
    for (int bit = 0; bit < 16 && bit < texts.size(); ++bit) {
        if (texts.at(bit) == QLatin1String("1"))
            sum += 1 << bit;
    }
    return ToSigned16(sum);
}
