#pragma once

#include "registry/ConfigFile.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace quentaris::testing {

// A fresh program folder for the configuration and comment files, removed afterwards. A
// constructor cannot end a test, so every user checks valid() before it uses the folder.
class ProgramFolder {
public:
    // False when no temporary folder could be made; path() is empty then.
    bool valid() const { return dir_.isValid(); }

    QString path() const { return dir_.path(); }
    QString configPath() const { return configFilePath(path()); }
    QString slavesPath() const { return slavesFolderPath(path()); }
    QString commentPath(const QString& romId) const {
        return slavesPath() + u'/' + romId + QStringLiteral(".txt");
    }

    // Refused without a folder: an empty path would put SLAVES at the root.
    bool makeSlavesFolder() const { return valid() && QDir().mkdir(slavesPath()); }

    static bool write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // The file's bytes; a null array when it cannot be read.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every file and folder below the program folder, relative to it, sorted.
    QStringList entries() const {
        QStringList found;
        QDirIterator it(path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(path()).relativeFilePath(it.next()));
        found.sort();
        return found;
    }

private:
    QTemporaryDir dir_;
};

} // namespace quentaris::testing
