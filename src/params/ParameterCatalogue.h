#pragma once

#include <QString>
#include <array>

// Multiplier from raw word to display value, kept in the precision it was given:
// a single-precision scale multiplies in single precision.
struct Scale
{
    enum class Precision { Integer, Single, Double };

    Precision precision = Precision::Integer;
    double value = 1.0; // for Single, exactly the float's value

    static Scale integer(int v) { return {Precision::Integer, double(v)}; }
    static Scale single(float v) { return {Precision::Single, double(v)}; }
    static Scale real(double v) { return {Precision::Double, v}; }

    // raw × scale in this scale's precision, widened exactly to double.
    double apply(int raw) const
    {
        if (precision == Precision::Single)
            return double(float(raw) * float(value));
        return double(raw) * value;
    }
    bool isIntegerMark(int mark) const { return precision == Precision::Integer && value == mark; }
    friend bool operator==(const Scale &, const Scale &) = default;
};

struct ParameterDescriptor
{
    QString name;
    qint16 minimum = -32768;
    qint16 maximum = 32767;
    Scale scale;
    QString unit;
};

// Sixteen bit labels per parameter; an empty label is a bit without meaning.
class BitLabelTable
{
public:
    QString label(int parameter, int bit) const;
    void setLabel(int parameter, int bit, const QString &text);
    void clearParameter(int parameter);
    void clear();

private:
    std::array<std::array<QString, 16>, 208> m_labels;
};

class ParameterCatalogue
{
public:
    static constexpr int Count = 208;

    ParameterCatalogue();

    // Every parameter back to its defaults: name = its number, scale 1, no unit, no labels.
    void reset();

    const ParameterDescriptor &descriptor(int n) const;
    ParameterDescriptor &descriptor(int n);

    QString name(int n) const;
    // The name the windows show: empty for an undefined parameter.
    QString displayName(int n) const;
    QString unit(int n) const;
    Scale scale(int n) const;
    // Defined when the trimmed name is longer than 3 characters.
    bool isDefined(int n) const;

    void define(int n, const QString &name, const QString &unit = {}, Scale scale = {});
    void setName(int n, const QString &name);
    void setUnit(int n, const QString &unit);
    void setScale(int n, Scale scale);
    void undefine(int n); // empty name

    BitLabelTable &bits() { return m_bits; }
    const BitLabelTable &bits() const { return m_bits; }
    QString bitLabel(int n, int bit) const { return m_bits.label(n, bit); }

private:
    static bool valid(int n) { return n >= 0 && n < Count; }
    std::array<ParameterDescriptor, Count> m_descriptors;
    BitLabelTable m_bits;
};
