/*
 * Keeps a fixed table of 208 parameter descriptors and a 208 × 16 table of bit labels. Every
 * accessor checks the index, and does nothing or returns an empty value outside it. Construction
 * resets each descriptor to its number as name, the full 16-bit range, a unit integer scale and no
 * unit, and clears every label. A parameter counts as defined only once a name longer than three
 * trimmed characters replaces that number.
 */
#include "params/ParameterCatalogue.h"

QString BitLabelTable::label(int parameter, int bit) const
{
    if (parameter < 0 || parameter >= 208 || bit < 0 || bit > 15)
        return {};
    return m_labels[parameter][bit];
}

void BitLabelTable::setLabel(int parameter, int bit, const QString &text)
{
    if (parameter < 0 || parameter >= 208 || bit < 0 || bit > 15)
        return;
    m_labels[parameter][bit] = text;
}

void BitLabelTable::clearParameter(int parameter)
{
    if (parameter < 0 || parameter >= 208)
        return;
    for (QString &label : m_labels[parameter])
        label.clear();
}

void BitLabelTable::clear()
{
    for (int n = 0; n < 208; ++n)
        clearParameter(n);
}

ParameterCatalogue::ParameterCatalogue()
{
    reset();
}

void ParameterCatalogue::reset()
{
    for (int n = 0; n < Count; ++n)
        m_descriptors[n] = ParameterDescriptor{QString::number(n), -32768, 32767, Scale{}, QString{}};
    m_bits.clear();
}

const ParameterDescriptor &ParameterCatalogue::descriptor(int n) const
{
    // Reads with a bad index get this shared default, whose name and unit are empty and whose
    // scale is the integer 1.
    static const ParameterDescriptor outside{};
    return valid(n) ? m_descriptors[n] : outside;
}

ParameterDescriptor &ParameterCatalogue::descriptor(int n)
{
    static ParameterDescriptor scratch;
    // A bad index hands out a static scratch descriptor, reset on each such call, so writes
    // through it change no parameter.
    if (!valid(n)) {
        scratch = ParameterDescriptor{};
        return scratch;
    }
    return m_descriptors[n];
}

QString ParameterCatalogue::name(int n) const { return descriptor(n).name; }
QString ParameterCatalogue::unit(int n) const { return descriptor(n).unit; }
Scale ParameterCatalogue::scale(int n) const { return descriptor(n).scale; }

bool ParameterCatalogue::isDefined(int n) const
{
    // A reset name is the parameter's number, at most three characters ("207"), so a freshly reset
    // parameter is never defined.
    return valid(n) && m_descriptors[n].name.trimmed().size() > 3;
}

QString ParameterCatalogue::displayName(int n) const
{
    return isDefined(n) ? m_descriptors[n].name : QString();
}

void ParameterCatalogue::define(int n, const QString &name, const QString &unit, Scale scale)
{
    if (!valid(n))
        return;
    m_descriptors[n].name = name;
    m_descriptors[n].unit = unit;
    m_descriptors[n].scale = scale;
}

void ParameterCatalogue::setName(int n, const QString &name)
{
    if (valid(n))
        m_descriptors[n].name = name;
}

void ParameterCatalogue::setUnit(int n, const QString &unit)
{
    if (valid(n))
        m_descriptors[n].unit = unit;
}

void ParameterCatalogue::setScale(int n, Scale scale)
{
    if (valid(n))
        m_descriptors[n].scale = scale;
}

void ParameterCatalogue::undefine(int n)
{
    // Only the name is cleared; unit and scale stay as they were.
    if (valid(n))
        m_descriptors[n].name.clear();
}
