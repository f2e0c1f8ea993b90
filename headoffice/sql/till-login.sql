-- The tills' login role of the head office cluster (psql variables `till`
-- and `tillpassword`): it may log in and nothing else; what it may read and
-- write is granted book by book in till-rights.sql. Running it again sets the
-- password anew.
SELECT format('CREATE ROLE %I', :'till')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'till') \gexec
ALTER ROLE :"till" WITH LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION NOBYPASSRLS
    PASSWORD :'tillpassword';
