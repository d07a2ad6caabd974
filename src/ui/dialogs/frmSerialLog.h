#pragma once

#include "analysis/ExchangeDecoder.h"
#include "analysis/SerialLogReader.h"

#include <QDialog>
#include <QSet>
#include <QString>

class LogExchangeModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

// The Serial Log viewer: the serial log read back as exchanges in a table that follows the live
// log (it is read on as it grows, and again from the start when it was rotated or cleared), with a
// filter by command, a switch for failures only, and the log text of the selected exchange.
// A large log is read a piece per tick, so the window stays responsive while it loads.
class frmSerialLog : public QDialog
{
    Q_OBJECT

public:
    explicit frmSerialLog(const QString &logPath, QWidget *parent = nullptr);

    // Bytes read per tick of the follower.
    static constexpr qint64 PieceSize = qint64{4} << 20;
    static constexpr int FollowMs = 500;

    QString logPath() const { return m_path; }
    // Reads what the log gained since the last call (the follower's tick).
    void readMore();

    QTableView *table() const { return m_table; }
    QComboBox *commandFilter() const { return m_cmbCommand; }
    QCheckBox *failuresOnly() const { return m_chkFailures; }
    QPlainTextEdit *rawText() const { return m_txtRaw; }
    LogExchangeModel *exchanges() const { return m_model; }
    int unreadableLines() const { return m_unreadable; }

private:
    void restart();
    void take(const QList<LogExchange> &finished, const QList<LogExchange> &open);
    void applyFilter();
    void showSelected();
    void updateStatus();

    QString m_path;
    qint64 m_offset = 0;
    SerialLogReader m_reader;
    ExchangeDecoder m_decoder;
    int m_unreadable = 0;
    QSet<QString> m_codes;

    LogExchangeModel *m_model = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QTableView *m_table = nullptr;
    QComboBox *m_cmbCommand = nullptr;
    QCheckBox *m_chkFailures = nullptr;
    QPlainTextEdit *m_txtRaw = nullptr;
    QLabel *m_lblStatus = nullptr;
    QTimer *m_follow = nullptr;
};
