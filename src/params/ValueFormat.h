#pragma once

#include "core/Rounding.h"

#include <QString>
#include <QVariant>

#include <optional>

class ParameterCatalogue;

QString FormatNumber(double x);
// A raw word in the parameter's engineering unit (the number FormatParameterValue shows).
double ParameterDisplayValue(const ParameterCatalogue &catalogue, int raw, int parameter);
QString FormatParameterValue(const ParameterCatalogue &catalogue, int raw, int parameter);
double ParseNumber(const QString &text);
// ParseNumber's reading, but text with no number at its start gives nothing instead
// of 0: an entry that would write to the drive must not turn "abc" into 0.
[[nodiscard]] std::optional<double> ParseLeadingNumber(const QString &text);
double ParseNumber(double number);
int ParseParameterValue(const ParameterCatalogue &catalogue, double x, int parameter);
QString ToHex4(int value);
QString ToBinary16(int value);
int ToSigned16(int u);
QString LastWord(const QString &text);
QString ToUpperUnderscore(const QString &text);
