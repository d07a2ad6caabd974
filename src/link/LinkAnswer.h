#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// One decoded answer as the answer rules see it (LinkEngine::decode builds it).
struct LinkAnswer
{
    QString frame;  // STX … terminator
    QChar status;   // first character after the code: ACK, NAK, SUB …
    QString code;   // code and access letter, e.g. "AF,R"
    QString fields; // field text after "AF,R,", CRs turned into ","
    QStringList tokens;
    QString field(qsizetype i) const { return i < tokens.size() ? tokens.at(i) : QString(); }
};
