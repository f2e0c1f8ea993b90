-- The head office's registry of account books: schema msdb with AccountInfo.
-- A till connecting to the head office starts in msdb, finds the account
-- book marked PosFlag 1 and switches to the schema named by its DBName.

CREATE SCHEMA msdb;

CREATE TABLE msdb.AccountInfo (
    AccountNo    text PRIMARY KEY,
    AccountName  text,
    DBName       text,
    PosFlag      integer
);
