#include "cli/RecordWriter.h"

#include "history/CsvCell.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace quentaris::cli {

namespace {

QString plainText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 10);
    return value.toString();
}

} // namespace

RecordWriter::RecordWriter(OutputFormat format, QStringList fields, FILE* stream)
    : format_(format), fields_(std::move(fields)), stream_(stream) {}

void RecordWriter::write(const QVariantList& values, const QStringList& textUnits) {
    switch (format_) {
    case OutputFormat::Text: {
        QStringList texts;
        for (qsizetype i = 0; i < values.size(); ++i) {
            QString text = plainText(values[i]);
            if (!text.isEmpty() && !textUnits.value(i).isEmpty())
                text += QLatin1Char(' ') + textUnits[i];
            texts << text;
        }
        pending_ += texts.join(QLatin1String("  ")).toUtf8() + '\n';
        break;
    }
    case OutputFormat::Csv: {
        if (!headerWritten_) {
            pending_ += fields_.join(QLatin1Char(',')).toUtf8() + "\r\n";
            headerWritten_ = true;
        }
        QStringList texts;
        // Numbers stay numbers; only a text can be taken for a formula.
        for (const QVariant& value : values) {
            const bool text = value.typeId() == QMetaType::QString;
            texts << (text ? csvTextCell(value.toString()) : plainText(value));
        }
        pending_ += texts.join(QLatin1Char(',')).toUtf8() + "\r\n";
        break;
    }
    case OutputFormat::Json: {
        QJsonObject object;
        for (qsizetype i = 0; i < fields_.size(); ++i) {
            const QVariant value = values.value(i);
            object.insert(fields_[i], value.isValid() && !value.isNull()
                                          ? QJsonValue::fromVariant(value)
                                          : QJsonValue(QJsonValue::Null));
        }
        pending_ += QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
        break;
    }
    }
}

void RecordWriter::flush() {
    std::fwrite(pending_.constData(), 1, size_t(pending_.size()), stream_);
    std::fflush(stream_);
    pending_.clear();
}

} // namespace quentaris::cli
