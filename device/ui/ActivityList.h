#pragma once

#include "common/Status.h"

#include <QObject>
#include <QStringList>

#include <filesystem>

namespace kilvar {

// The activity list of the engineering test page: one-line texts that many operations append to.
// It lives in memory and can be saved as a text file.
class ActivityList : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void append(const QString& line);
    void clear();
    const QStringList& lines() const { return lines_; }
    bool contains(const QString& line) const { return lines_.contains(line); }

    // Every line followed by CR LF, as 8-bit text (Windows-1252).
    Status save(const std::filesystem::path& file) const;

signals:
    void lineAppended(const QString& line);
    void cleared();

private:
    QStringList lines_;
};

}  // namespace kilvar
