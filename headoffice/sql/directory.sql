-- A hosted server directory: maps a registered name (zarhub.… or zarnode.…)
-- to the customer's own server address or to a database hosted on the
-- directory server with the password a customer must give for it.
-- Created in the current search_path (the directory's database schema).

CREATE TABLE JBUser (
    DnsName  text PRIMARY KEY,
    IP       text,
    DBName   text,
    DBPSW    text
);
