// What a query returns, as one text a test can compare: dump(cnn, "SELECT ...") == "1;P1|2;Null".
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

namespace vnt::test {

// Every row of a query, fields joined by ";", rows by "|"; Null shows as "Null", and a truth value
// as "Wahr" or "Falsch" whatever the locale, so that one expected text serves every locale.
inline QString dump(const db::ConnectionPtr &cnn, const QString &sql)
{
    db::Recordset rs;
    rs.Open(sql, cnn);
    QStringList rows;
    for (; !rs.isEOF(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const Variant v = rs.Fields(i);
            if (v.isNull())
                fields << QStringLiteral("Null");
            else if (v.type() == VarType::Boolean)
                fields << (v.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch"));
            else
                fields << v.text();
        }
        rows << fields.join(QLatin1Char(';'));
    }
    return rows.join(QLatin1Char('|'));
}

} // namespace vnt::test
