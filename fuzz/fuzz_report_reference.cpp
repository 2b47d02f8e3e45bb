// Any reference file of the commissioning report: refused (with a reason) exactly when
// it holds no parameter word or is larger than a parameter file may be, and an accepted
// one marks each row that differs from it, by its raw words, and counts them; it lists
// apart, uncounted, every named line of a parameter the drive has no row for. The first byte chooses an oversize
// file (the rest padded beyond the limit) or the rest as it is.
#include "core/Profile.h"
#include "files/ParameterFile.h"
#include "params/Catalogue.h"
#include "params/ValueFormat.h"
#include "report/ReportContent.h"

#include <algorithm>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A drive's words: small numbers, so that an input can match them.
std::optional<int> DriveWord(int n)
{
    return (n * 7919) % 200 - 100;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ParameterCatalogue catalogue = [] {
        ParameterCatalogue c;
        LoadBaseCatalogue(c);
        return c;
    }();
    if (size < 1)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool oversize = data[0] == 0xFF;
    if (oversize)
        bytes += QByteArray(Profile::MaxFileBytes + 1 - bytes.size(), '\n');

    QString error;
    const std::optional<Report::Reference> reference = Report::ReferenceOf(bytes, &error);
    Check(reference.has_value() != !error.isEmpty());
    if (oversize) {
        Check(!reference);
        return 0;
    }
    const ParameterComparison::Words words = ParameterComparison::FileWords(bytes);
    const bool anyWord = std::any_of(words.begin(), words.end(), [](const std::optional<int> &w) { return w.has_value(); });
    Check(reference.has_value() == anyWord);
    if (!reference)
        return 0;
    Check(reference->words == words);
    for (int n = 0; n < ParameterFile::SavedCount; ++n)
        Check(!reference->named[size_t(n)] || words[size_t(n)]);

    ParameterComparison::Words shown;
    ReportContent content;
    ReportGroup group{QStringLiteral("Rows"), {}};
    for (int n = 0; n < ParameterFile::SavedCount; ++n) {
        shown[size_t(n)] = DriveWord(n);
        if (!catalogue.isDefined(n))
            continue;
        ReportRow row;
        row.parameter = n;
        row.raw = *shown[size_t(n)];
        row.value = FormatNumber(ParameterDisplayValue(catalogue, n == 0 ? ParameterComparison::PolePairsOf(row.raw) : row.raw, n));
        row.unit = catalogue.unit(n).trimmed();
        group.rows << row;
    }
    content.groups << group;
    Report::MarkReference(content, shown, *reference, catalogue);

    int differing = 0;
    for (const ReportRow &row : content.groups[0].rows) {
        const bool differs = words[size_t(row.parameter)] != shown[size_t(row.parameter)];
        Check(row.differs == differs);
        Check(row.referenceValue.isEmpty() != differs);
        differing += differs ? 1 : 0;
    }
    QVector<int> lacking;
    for (int n = 0; n < ParameterFile::SavedCount; ++n)
        if (!catalogue.isDefined(n) && reference->named[size_t(n)])
            lacking << n;
    Check(content.groups.size() == (lacking.isEmpty() ? 1 : 2));
    if (!lacking.isEmpty()) {
        const ReportGroup &listed = content.groups[1];
        Check(listed.title == Report::ReferenceOnlyTitle && listed.rows.size() == lacking.size());
        for (int i = 0; i < lacking.size(); ++i)
            Check(listed.rows[i].parameter == lacking[i] && !listed.rows[i].differs && !listed.rows[i].inDrive
                  && listed.rows[i].referenceValue.contains(QString::number(*words[size_t(lacking[i])])));
    }
    Check(content.differenceCount == differing);
    return 0;
}
