#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <cstdio>

namespace quentaris::cli {

enum class OutputFormat { Text, Csv, Json };

// Writes records of named fields to a stream in one of the output formats: text (fields
// separated by two blanks), CSV (RFC 4180, a header line first) or JSON Lines (one object per
// line). A field without a value is empty in text and CSV and null in JSON.
class RecordWriter {
public:
    RecordWriter(OutputFormat format, QStringList fields, FILE* stream = stdout);

    // One value per field, in the fields' order; a value may carry a unit for text only.
    void write(const QVariantList& values, const QStringList& textUnits = {});
    // Hands the records written so far to the stream's reader.
    void flush();

private:
    OutputFormat format_;
    QStringList fields_;
    FILE* stream_;
    QByteArray pending_;
    bool headerWritten_ = false;
};

} // namespace quentaris::cli
