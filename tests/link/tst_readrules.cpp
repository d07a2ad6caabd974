// The answer rules of read answers, status polls and acknowledged commands, one answer at a time
// on a scripted line. Values are looked at through the settings JSON, keys as "Name" or "Name[i]".

#include "app/TimeSource.h"
#include "link/SerialLog.h"
#include "link/uclKdif.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"
#include "support/FakeTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The three control characters are held as one-character strings so rows can append them to a
// reply, for example "XC,W," followed by ACK.
const QString ACK{QChar(Frame::ACK)};
const QString NAK{QChar(Frame::NAK)};
const QString SUB{QChar(Frame::SUB)};

// Five gas records, the third one of a channel without sensor.
const QString kGasThirdEmpty = QStringLiteral("CH4          100    1%LEL,"
                                              "O2          25.0  0.1vol%,"
                                              "*************************,"
                                              "CO           500    1ppm ,"
                                              "CH4        100.0 0.05vol%");

// One link answering every frame with `reply` (no repeats: a rejected answer fails at once).
struct Rig
{
    // Each Rig gets its own temporary log directory, removed with the Rig, so log checks only see
    // lines written by this one exchange.
    QTemporaryDir dir;
    clsInstrument model;
    uclKdif link;
    // Non-owning pointer kept after the transport's ownership moves into link; exchange uses it
    // later to install the responder, so it is valid only while link holds that transport.
    FakeTransport *wire = nullptr;

    // The instrument, log directory and transport are given to the link before the port is marked
    // open and the link connected, so exchange can send at once without an opening handshake.
    Rig()
    {
        link.setLogDirectory(dir.path());
        // Zero retries means the first answer decides the exchange's end state; a rejected answer
        // is never asked for again.
        link.setRetry(0);
        link.setTimeout(1);
        link.setInstrument(&model);
        auto t = std::make_unique<FakeTransport>();
        t->setLinesOnAtOpen(false);
        wire = t.get();
        link.setTransport(std::move(t));
        link.setPortOpen(true);
        link.setLinkStatus(uclKdif::LinkConnected);
    }

    // Sends `request` and answers it with a frame carrying `reply`; the exchange's end state.
    ExchangeState exchange(const QString &request, const QString &reply)
    {
        // The reply is framed and converted to Latin-1 once. The lambda captures the bytes by
        // value and ignores the request text, so every frame sent gets the same answer.
        const QByteArray bytes = Frame::build(reply).toLatin1();
        wire->setResponder([bytes](FakeTransport &t, const QString &) { t.reply(bytes); });
        // The status is set to XchgWaitRead before sending so that waitWhile has a state to wait
        // out. Whatever the link sets after handling the answer is then returned, XchgDone or
        // XchgFailed in these tests.
        link.setStatus(uclKdif::XchgWaitRead);
        link.DataSend(Frame::build(request), true);
        link.waitWhile(uclKdif::XchgWaitRead);
        return link.Status();
    }

    QString log() const
    {
        // Without the flush, lines still held in memory would be missing from the file and the "no
        // log line" checks could pass wrongly.
        SerialLog::flushAll(); // lines held since the last answer
        QFile f(SerialLog::filePath(dir.path()));
        // A missing log file gives an empty string, which contains none of the rule lines.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// "Name" or "Name[i]" of the settings JSON.
QJsonValue valueAt(const QJsonObject &json, const QString &key)
{
    // The pattern is built once. A key like "LI_Name[17]" splits into the array name "LI_Name" and
    // index 17. Any key without a trailing bracketed number is looked up as a plain member.
    static const QRegularExpression indexed(QStringLiteral("^(\\w+)\\[(\\d+)\\]$"));
    const auto m = indexed.match(key);
    if (!m.hasMatch())
        return json.value(key);
    return json.value(m.captured(1)).toArray().at(m.captured(2).toInt());
}

// JSON text that fails to parse gives an empty object, because QJsonDocument::fromJson returns a
// null document.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class tst_readrules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scale is set once, before any test function runs, so every Rig's timeout and waits run
    // under it.
    void initTestCase() { TimeSource::setScale(0.05); }

    void readAnswer_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QJsonObject>("before"); // stored first, through the settings JSON
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QJsonObject>("expect");
        QTest::addColumn<QString>("logLine"); // "" when no rule log line may appear

        const QJsonObject none;
        // Each row is named after the visible form of its reply, cut to 70 characters, and returns
        // the test data so the remaining columns can be chained on.
        const auto row = [](const QString &reply) -> QTestData & {
            return QTest::newRow(qPrintable(Frame::visible(reply).left(70))) << reply;
        };

        // All five records are well formed. The all-asterisk third record leaves that channel
        // disabled with an empty name and unit and a null full scale. In these records GasPoint
        // follows the decimals of the resolution column: 0.1 gives 1 and 0.05 gives 2.
        row(QStringLiteral("GJ,R,") + kGasThirdEmpty)
            << none << true
            << object(R"({"GasEnabled":[true,true,false,true,true],"GasName":["CH4","O2","","CO","CH4"],
                          "GasFullScale":[100,25,null,500,100],"GasDesit":[1,0.1,0,1,0.05],
                          "GasPoint":[0,1,-101,0,2],"GasUnit":["%LEL","vol%","","ppm","vol%"]})")
            << "";
        // section(',', 0, 3) keeps only four of the five records. The whole answer is refused, no
        // channel is stored and the format error is logged.
        row(QStringLiteral("GJ,R,") + kGasThirdEmpty.section(u',', 0, 3))
            << none << false << object(R"({"GasEnabled":[false,false,false,false,false]})")
            << "<<< Format error >>>";
        // A record one character short: nothing stored, no log line.
        row(QStringLiteral("GJ,R,") + QString(kGasThirdEmpty).remove(QStringLiteral("0.05vol%")) +
            QStringLiteral("0.5vol%"))
            << none << false << object(R"({"GasEnabled":[false,false,false,false,false]})") << "";

        // Every Warning is preset to 1, so the A1 rows show which channels were overwritten and
        // which kept the old value.
        const QJsonObject ones = object(R"({"Warning":[1,1,1,1,1]})");
        // The bad field "ALR" fails the answer, yet channels 1, 4 and 5 are still stored. "*****"
        // stores null, and the bad channel keeps its preset 1.
        row(QStringLiteral("A1,R,10,*****,ALR,5,7"))
            << ones << false << object(R"({"Warning":[10,null,1,5,7]})") << "";
        // Leading spaces around the numbers are accepted.
        row(QStringLiteral("A1,R,   10, 19.5,  5.0,   25,*****"))
            << ones << true << object(R"({"Warning":[10,19.5,5,25,null]})") << "";
        // Only four of the five values are sent, so the answer is refused and no Alarm value is
        // set. No log line is written.
        row(QStringLiteral("A2,R,50,18,10,50"))
            << none << false << object(R"({"Alarm":[null,null,null,null,null]})") << "";
        row(QStringLiteral("AS,R,*****,*****, 15.0,  200,*****"))
            << none << true << object(R"({"Stel":[null,null,15,200,null]})") << "";
        row(QStringLiteral("AW,R,1,2,3,4,5")) << none << true << object(R"({"Twa":[1,2,3,4,5]})") << "";

        // Each date field has the form YYMMDDhhmmss, so "240115093012" becomes
        // 2024-01-15T09:30:12. A channel given as spaces and dashes stores null for its date,
        // before and after values.
        row(QStringLiteral("SO,R,240115093012  2.0  0.0,240115093105 20.7 20.9,            ----------,"
                           "240115093233    2    0,240115093318 0.05 0.00"))
            << none << true
            << object(R"({"CalibDate":["2024-01-15T09:30:12","2024-01-15T09:31:05",null,"2024-01-15T09:32:33",
                                       "2024-01-15T09:33:18"],
                          "CalibBefore":[2,20.7,null,2,0.05],"CalibAfter":[0,20.9,null,0,0]})")
            << "";
        // Each record in these SO rows is 22 characters long. The last one ends "0.0" and so has
        // 21. Only that channel stays unset, the other four are stored, and the answer as a whole
        // fails.
        row(QStringLiteral("SO,R,240115093012  2.0  0.0,240115093105 20.7 20.9,240115093150  0.3  0.0,"
                           "240115093233    2    0,240115093318 0.05 0.0"))
            << none << false
            << object(R"({"CalibBefore":[2,20.7,0.3,2,null],"CalibDate[2]":"2024-01-15T09:31:50"})") << "";
        // A bad first channel is no success either, though the last one is fine.
        row(QStringLiteral("SO,R,24011509301  2.0  0.0,240115093105 20.7 20.9,240115093150  0.3  0.0,"
                           "240115093233    2    0,240115093318 0.05 0.00"))
            << none << false << object(R"({"CalibBefore":[null,20.7,0.3,2,0.05]})") << "";

        // A two-digit year 99 is read as 2099.
        row(QStringLiteral("HC,R,991231235959"))
            << none << true << object(R"({"SysDate":"2099-12-31T23:59:59"})") << "";
        // Month 13, day 41 and the larger time parts are impossible, so SysDate is set to
        // 1899-12-30T00:00:00. The log line repeats the raw digits.
        row(QStringLiteral("HC,R,241341256161"))
            << none << false << object(R"({"SysDate":"1899-12-30T00:00:00"})")
            << "<<< improper date at HC >>> 241341256161";
        // Ten digits instead of twelve fails the answer without any of the checked log lines.
        row(QStringLiteral("HC,R,2401150930")) << none << false << QJsonObject() << "";

        // Each record has eight fields. The hex field "10002" gives 65538, and the float bit
        // patterns 3F800000 and 3FC00000 give ratios 1 and 1.5. The resolution 0.1 gives point 1.
        row(QStringLiteral(
            "LS,R,0,Methane   ,100,1,%LEL,0001,3F800000,1,Propane   ,100.0,0.1,vol%,10002,3FC00000"))
            << none << true
            << object(R"({"LS_No":[0,1],"LS_Name":["Methane   ","Propane   "],"LS_FullScale":[100,100],
                          "LS_Digit":[1,0.1],"LS_Point":[0,1],"LS_Unit":["%LEL","vol%"],"LS_elem_vol":[1,65538],
                          "LS_Ratio":[1,1.5]})")
            << "";
        // The second record lacks its ratio field, so neither record is stored and both names stay
        // empty.
        row(QStringLiteral("LS,R,0,Methane   ,100,1,%LEL,0001,3F800000,1,Propane   ,100.0,0.1,vol%,0002"))
            << none << false << object(R"({"LS_Name":["",""]})") << "<<< Format error >>>";
        // The leading "02" places the first record at index 2. Here the second record lands at
        // index 17, and index 1 stays empty. FFFF reads as -1, resolution 0.01 gives point 2, and
        // 3FD9999A gives ratio 1.7.
        row(QStringLiteral(
            "LI,R,02,Isobutane ,100,1,%LEL,0003,3FD9999A,Hydrogen  ,100,0.01,%LEL,FFFF,3F4CCCCD"))
            << none << true
            << object(R"({"LI_Name[2]":"Isobutane ","LI_Name[17]":"Hydrogen  ","LI_Point[17]":2,
                          "LI_elem_vol[17]":-1,"LI_Ratio[2]":1.7,"LI_Name[1]":""})")
            << "";
        // The missing ratio on the second record also discards the first record.
        row(QStringLiteral("LI,R,02,Isobutane ,100,1,%LEL,0003,3FD9999A,Hydrogen  ,100,1,%LEL,0004"))
            << none << false << object(R"({"LI_Name[2]":""})") << "<<< Format error >>>";
        // With the leading number 10 the answer is refused quietly, without a log line.
        row(QStringLiteral("LI,R,10,a,1,1,u,0001,3F800000,b,1,1,u,0002,3F800000"))
            << none << false << QJsonObject() << "";

        // The "****" index stores the station ID with its trailing spaces trimmed. An all-blank
        // name is replaced by 16 dashes.
        row(QStringLiteral("XS,R,****,STATION-A       "))
            << none << true << object(R"({"StationID":"STATION-A"})") << "";
        row(QStringLiteral("XS,R,****,                "))
            << none << true << object(R"({"StationID":"----------------"})") << "";
        // Hex index 007F is list entry 127, and the name is stored with its padding kept. The next
        // row uses index 0080 (128) and is refused.
        row(QStringLiteral("XS,R,007F,Point 128       "))
            << none << true << object(R"({"StationList[127]":"Point 128       "})") << "";
        row(QStringLiteral("XS,R,0080,Point 129")) << none << false << QJsonObject() << "";

        row(QStringLiteral("VP,R,20417")) << none << true << object(R"({"RomNumber":20417})") << "";
        // A non-numeric VP value fails and stores 0.
        row(QStringLiteral("VP,R,x")) << none << false << object(R"({"RomNumber":0})") << "";
        row(QStringLiteral("XZ,R,TQ SERVICE      "))
            << none << true << object(R"({"UserID":"TQ SERVICE"})") << "";
        row(QStringLiteral("IN,R,TQ5K-24A-000123     "))
            << none << true << object(R"({"SerialNo":"TQ5K-24A-000123"})") << "";
        // A blank dummy serial becomes 20 dashes.
        row(QStringLiteral("HN,R,                    "))
            << none << true << object(R"({"DummySerial":"--------------------"})") << "";
        row(QStringLiteral("AP,R,2")) << none << true << object(R"({"AlarmMode":2})") << "";
        // A non-numeric AP value fails and stores 0. The SJ row below stores 0 for "x" but still
        // succeeds.
        row(QStringLiteral("AP,R,two")) << none << false << object(R"({"AlarmMode":0})") << "";
        // XP, XB and XT are read as hex: 003C gives 60, 0010 gives 16, and FFFF gives -1.
        row(QStringLiteral("XP,R,003C")) << none << true << object(R"({"Intervals":60})") << "";
        row(QStringLiteral("XB,R,0010")) << none << true << object(R"({"Confirmation":16})") << "";
        row(QStringLiteral("XT,R,FFFF")) << none << true << object(R"({"LcdBackLight":-1})") << "";
        row(QStringLiteral("SG,R,1")) << none << true << object(R"({"DemandZero":1})") << "";
        row(QStringLiteral("SJ,R,x")) << none << true << object(R"({"AutoZero":0})") << "";
        // The CP digits are read as hex, so "12345" gives 74565 (0x12345).
        row(QStringLiteral("CP,R,12345")) << none << true << object(R"({"FlowLevel":74565})") << "";
        row(QStringLiteral("VS,R,A5C3")) << none << true << object(R"({"SUM":"A5C3"})") << "";
        row(QStringLiteral("BS,R,STD-01    ")) << none << true << object(R"({"SpecNo":"STD-01"})") << "";
        row(QStringLiteral("LP,R,1")) << none << true << object(R"({"HcMode":1})") << "";
        row(QStringLiteral("AM,R,0")) << none << true << object(R"({"StelTwaOnOff":0})") << "";
        // 0312 gives 786 and 0F8A gives 3978. The answer is still accepted though "zz" is not hex.
        row(QStringLiteral("HA,R,0312,0F8A,zz,0001"))
            << none << true
            << object(R"({"AnalogValue[0]":786,"AnalogValue[1]":3978,"AnalogValue[2]":0,"AnalogValue[3]":0})")
            << "";

        // C1 values are kept as the raw field text. Eight fields are needed; the next row, with
        // seven, fails with a format error.
        row(QStringLiteral("C1,R,1,0200,1,1F40,1,0210,1,1E00"))
            << none << true << object(R"({"C1_lel_zero_f":"1","C1_lel_zero":"0200","C1_vol_span":"1E00"})")
            << "";
        row(QStringLiteral("C1,R,1,0200,1,1F40,1,0210,1"))
            << none << false << object(R"({"C1_lel_zero":""})") << "<<< Format error >>>";
        // CW fields keep their leading and trailing spaces.
        row(QStringLiteral("CW,R, 0123,0456 "))
            << none << true << object(R"({"CW_sq":" 0123","CW_th":"0456 "})") << "";
        row(QStringLiteral("CF,R,20.9")) << none << true << object(R"({"CF_span":"20.9"})") << "";
        // A non-numeric CY value fails quietly and leaves the span empty.
        row(QStringLiteral("CY,R,abc")) << none << false << object(R"({"CY_span":""})") << "";
        row(QStringLiteral("V2,R,0100,0200,0300,0110,0210,0310,0400"))
            << none << true << object(R"({"V2_lo_sq":"0100","V2_co2_cn":"0400"})") << "";
        // CN takes one character per field, so "12" splits into "1" and "2". A single character
        // fails.
        row(QStringLiteral("CN,R,12")) << none << true << object(R"({"CN_ir":"1","CN_o2":"2"})") << "";
        row(QStringLiteral("CN,R,1")) << none << false << object(R"({"CN_ir":""})") << "";

        row(QStringLiteral("UJ,R,2")) << none << true << object(R"({"SpecType":"2"})") << "";
        // The value 3 is refused for UJ and SpecType reads "0".
        row(QStringLiteral("UJ,R,3")) << none << false << object(R"({"SpecType":"0"})") << "";
        // UZ gives one flag per character and only '1' sets a channel, so "0120" gives
        // [0,1,0,0,0]. "1x11" is refused although its flags are still stored.
        row(QStringLiteral("UZ,R,0120")) << none << true << object(R"({"Zero":[0,1,0,0,0]})") << "";
        row(QStringLiteral("UZ,R,1x11")) << none << false << object(R"({"Zero":[1,0,1,1,0]})") << "";
        // Three digits for AO fail with a format error and leave every OverScale at 0.
        row(QStringLiteral("AO,R,011"))
            << none << false << object(R"({"OverScale":[0,0,0,0,0]})") << "<<< Format error >>>";
        row(QStringLiteral("BU,R,1,9,1,0"))
            << none << true
            << object(R"({"BumpTime":1,"BumpThreshold":1,"BumpFailCalTime":1,"BumpFailAfter":0})") << "";
        row(QStringLiteral("WB,R,3,2,1"))
            << none << true << object(R"({"LcBhMode":3,"BhTime":2,"LcBuzzer":1})") << "";
        row(QStringLiteral("WB,R,3,2"))
            << none << false << object(R"({"LcBhMode":0})") << "<<< Format error >>>";
        // SZ with three fields is a format error. The S1, EF and YK answers are accepted without
        // storing anything the JSON shows, and an unknown command is refused quietly.
        row(QStringLiteral("SZ,R,0,0,0")) << none << false << QJsonObject() << "<<< Format error >>>";
        row(QStringLiteral("S1,R,0,0,0,0")) << none << true << QJsonObject() << "";
        row(QStringLiteral("EF,R,0000,01,80,00FF")) << none << true << QJsonObject() << "";
        row(QStringLiteral("YK,R,anything")) << none << true << QJsonObject() << "";
        row(QStringLiteral("ZZ,R,1")) << none << false << QJsonObject() << "";
        // Too short to hold an answer: 13 characters.
        row(QStringLiteral("VP,R")) << none << false << QJsonObject() << "<<< Format error >>>";

        // For acknowledged writes the answer character decides the result. NAK is refused and
        // logged with the command, ACK succeeds, and SUB is logged as a response error.
        row(QStringLiteral("XC,W,") + NAK) << none << false << QJsonObject() << "<<< XC,W refused >>>";
        row(QStringLiteral("XC,W,") + ACK) << none << true << QJsonObject() << "";
        row(QStringLiteral("RO,W,") + SUB) << none << false << QJsonObject() << "<<< Response error >>>";
        row(QStringLiteral("C1,E,") + ACK) << none << true << QJsonObject() << "";
    }
    void readAnswer()
    {
        QFETCH(QString, reply);
        QFETCH(QJsonObject, before);
        QFETCH(bool, accepted);
        QFETCH(QJsonObject, expect);
        QFETCH(QString, logLine);
        Rig r;
        // Any error from applying the preset values fails the row before the exchange starts.
        QVERIFY(SettingsJson::fromJson(before, r.model).errors.isEmpty());

        // The request is the reply's first five characters, for example "GJ,R,", so request and
        // answer name the same command.
        const ExchangeState status = r.exchange(reply.left(5), reply);
        QCOMPARE(status, accepted ? uclKdif::XchgDone : uclKdif::XchgFailed);
        const QJsonObject json = SettingsJson::toJson(r.model);
        // On a mismatch the actual value is printed wrapped in a one-element array, because
        // QJsonDocument only serialises arrays and objects; this also lets null and scalars show.
        for (auto it = expect.constBegin(); it != expect.constEnd(); ++it)
            QVERIFY2(valueAt(json, it.key()) == it.value(),
                     qPrintable(
                         it.key() + QStringLiteral(" = ") +
                         QJsonDocument(QJsonArray{valueAt(json, it.key())}).toJson(QJsonDocument::Compact)));

        const QString log = r.log();
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log));
        // Each of the three rule lines must be absent unless the row's expected line starts with
        // it. So rows expecting "" or "<<< XC,W refused >>>" forbid all three.
        for (const char *line :
             {"<<< Format error >>>", "<<< Response error >>>", "<<< improper date at HC >>>"}) {
            if (!logLine.startsWith(QLatin1String(line)))
                QVERIFY2(!log.contains(QLatin1String(line)), qPrintable(log));
        }
    }

    // What was read counts as unchanged, except a gas channel's point count.
    void readClearsTheFlagsOfWhatItStored()
    {
        Rig r;
        // Every change flag is raised first, so each read below shows whether it clears the flags
        // of what it stored.
        r.model.SetChangeFlags(true, true);
        r.model.setChange_Calib(QStringLiteral("CW"), true);
        r.model.setChange_StelTwaOnOff(true);
        QCOMPARE(r.exchange(QStringLiteral("GJ,R,"), QStringLiteral("GJ,R,") + kGasThirdEmpty),
                 uclKdif::XchgDone);
        // This A1 answer fails on "x" in channel 3. Channels 1, 4 and 5 still have their flags
        // cleared, and so does channel 2 with "*****", which counts as read.
        QCOMPARE(r.exchange(QStringLiteral("A1,R,"), QStringLiteral("A1,R,1,*****,x,1,1")),
                 uclKdif::XchgFailed);
        QCOMPARE(r.exchange(QStringLiteral("XZ,R,"), QStringLiteral("XZ,R,ME")), uclKdif::XchgDone);
        QCOMPARE(r.exchange(QStringLiteral("XP,R,"), QStringLiteral("XP,R,0001")), uclKdif::XchgDone);
        // Only station list entry 3 is read; entry 4 keeps its flag, as the check below shows.
        QCOMPARE(r.exchange(QStringLiteral("XS,R,0003"), QStringLiteral("XS,R,0003,Gate")),
                 uclKdif::XchgDone);
        QCOMPARE(r.exchange(QStringLiteral("CW,R,"), QStringLiteral("CW,R,1,2")), uclKdif::XchgDone);
        QCOMPARE(r.exchange(QStringLiteral("AM,R,"), QStringLiteral("AM,R,1")), uclKdif::XchgDone);
        QCOMPARE(r.exchange(QStringLiteral("LS,R,"),
                            QStringLiteral("LS,R,0,A,1,1,u,1,3F800000,1,B,1,1,u,2,3F800000")),
                 uclKdif::XchgDone);

        for (int i = 0; i < clsInstrument::Channels; ++i) {
            QVERIFY(!r.model.Change_GasEnable(i));
            // Change_GasPoint stays raised for every channel even after the successful GJ read.
            QCOMPARE(r.model.Change_GasPoint(i), true);
            QCOMPARE(r.model.Change_Warn(i), i == 2); // the channel that did not read keeps its flag
        }
        QVERIFY(!r.model.Change_UserID());
        QVERIFY(!r.model.Change_Interval());
        QVERIFY(!r.model.Change_StationList(3));
        QVERIFY(r.model.Change_StationList(4));
        QVERIFY(!r.model.Change_Calib(QStringLiteral("CW")));
        QVERIFY(!r.model.Change_StelTwaOnOff());
        QVERIFY(!r.model.Change_LSData(0) && !r.model.Change_LSData(1));
        QVERIFY(r.model.Change_AlarmMode()); // not read
    }

    void liveReadingsRaiseDensty()
    {
        Rig r;
        // Channel 2 is preset to 7, so the check below shows that "*****" gives NoValue and not
        // the old value.
        r.model.setLimitValue(2, 7.0f);
        // The spy records Densty emissions made while exchange runs; exactly one is expected for
        // one DN answer.
        QSignalSpy densty(&r.link, &uclKdif::Densty);
        QCOMPARE(r.exchange(QStringLiteral("DN,R,"), QStringLiteral("DN,R,  1.5, 20.9,*****,    3, 0.02")),
                 uclKdif::XchgDone);
        QCOMPARE(densty.size(), 1);
        const QList<QVariant> &v = densty.at(0);
        QCOMPARE(v.at(0).toFloat(), 1.5f);
        QCOMPARE(v.at(1).toFloat(), 20.9f);
        QCOMPARE(v.at(2).toFloat(), FieldCodec::NoValue); // missing, never the last value (7)
        QCOMPARE(v.at(3).toFloat(), 3.0f);
        QCOMPARE(v.at(4).toFloat(), 0.02f);
        // The reading also updates the model's limit value for channel 0.
        QCOMPARE(r.model.LimitValue(0), 1.5f);
    }

    void statusPollSetsActionComplete_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("complete");
        // Every status-poll row ends in XchgDone whatever the answer character. Only ACK sets
        // ActionComplete, unlike the acknowledged writes, where NAK and SUB fail the exchange.
        QTest::newRow("XC,C,<SUB>") << QStringLiteral("XC,C,") + SUB << false;
        QTest::newRow("XY,C,<ACK>") << QStringLiteral("XY,C,") + ACK << true;
        QTest::newRow("UX,C,<NAK>") << QStringLiteral("UX,C,") + NAK << false;
    }
    void statusPollSetsActionComplete()
    {
        QFETCH(QString, reply);
        QFETCH(bool, complete);
        Rig r;
        QCOMPARE(r.exchange(reply.left(5), reply), uclKdif::XchgDone);
        QCOMPARE(r.link.ActionComplete(), complete);
    }
};

// The test runs with a QCoreApplication and no GUI, which is enough for the signals, timers and
// the scripted transport.
QTEST_GUILESS_MAIN(tst_readrules)
#include "tst_readrules.moc"
