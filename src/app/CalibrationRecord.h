#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

// The calibration history of one instrument: a CSV file in the start directory that every zero and
// span result is appended to, one line per channel, and from which the certificate is made.
//
// File: "Calibration_<serial number>.csv", Latin-1, CR LF, a header line first. Columns: Time
// (yyyy-MM-dd hh:mm:ss), SerialNo, User, Channel (1-5), Calibration (Zero/Span), Gas,
// Concentration, ReadingBefore, ReadingAfter, Result (Pass/Fail). A value that did not arrive is
// an empty field, never a number.
//
// Appending never rewrites the file: earlier rows stay byte for byte, a last line cut short by a
// crash is closed before the new rows, and one calibration's rows go out in one write.
class CalibrationRecord
{
public:
    struct Row
    {
        QDateTime time;
        QString serialNo;
        QString user;
        int channel = 0;     // 1..5
        QString calibration; // "Zero" or "Span"
        QString gas;
        QString concentration; // texts as shown, with the channel's decimals; "" = missing
        QString readingBefore;
        QString readingAfter;
        bool passed = false;

        friend bool operator==(const Row &, const Row &) = default;
    };

    // "Calibration_<serial>.csv"; characters other than letters, digits, '-' and '_' become '_',
    // blanks and dashes around the serial number are dropped, an empty one gives "unknown".
    static QString fileName(const QString &serialNo);
    // The serial number as it appears in file names ("unknown" when empty).
    static QString fileId(const QString &serialNo);
    static QString filePath(const QString &directory, const QString &serialNo);

    static QString headerLine();
    static QString csvLine(const Row &row);

    // Appends `rows` to the file at `path` (created with its header when missing or empty).
    // Returns false with the reason in `error` when the file cannot be opened or written.
    static bool append(const QString &path, const QList<Row> &rows, QString *error = nullptr);

    // Every row of the file in file order; lines that are not rows (header, damaged lines) are
    // skipped. A missing file gives no rows and false.
    static bool read(const QString &path, QList<Row> &rows, QString *error = nullptr);
    // The rows of a record's text already read (as InputFile hands it over), as read() finds them.
    static QList<Row> rows(QByteArrayView text);

    // The name of the person running the program (the login name), for the User column.
    static QString currentUser();

    // One line's fields, with quoted fields ("a,b", doubled quotes) as CSV writes them.
    static QStringList splitCsv(const QString &line);

private:
    static QString csvField(const QString &text);
    static bool parseRow(const QString &line, Row &row);
};
