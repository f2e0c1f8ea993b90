// The floor of a till's start-up: a process that starts Qt, opens a local
// file through Qt's SQLite driver and counts its goods, then ends. Run by
// StartupBench beside zarel-till-sim:
//   StartupFloor FILE
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    qint64 goods = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        if (!db.open()) return 1;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select count(*) from JBGoods")) && q.next()) goods = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    std::printf("%lld\n", static_cast<long long>(goods));
    return goods >= 0 ? 0 : 1;
}
