-- Palvorin database schema (database tarvask).
--
-- Loaded by the site set-up (scripts/setup-site.sh) and by the test fixture
-- (tests/support) into the database the caller has chosen; it drops and
-- recreates every table, so it can run again. Site defaults follow in
-- sql/defaults.sql. Runs on MariaDB 10.11 and MySQL 8 with the mariadb/mysql
-- command-line client or as one multi-statement script.
--
-- Conventions:
-- * Names are spelled as the program spells them; `schema` is a reserved word
--   and must always be written with backticks.
-- * utf8mb4_general_ci throughout: case-insensitive, trailing blanks ignored
--   in comparisons (code " " equals ""), the same on both servers.
-- * The program's statements expect a non-strict session sql_mode (text to
--   number conversions, "" into number and date columns); the connection
--   sets it.
-- * work_mkg and work_msc keep their column order exactly: the bulk loads
--   place values by position.
-- * Text columns that statements compare with "" are NOT NULL DEFAULT ''
--   where a NULL would drop a row from such a comparison. Columns that
--   statements set to null, or test with "is null", stay nullable.
-- * Crate and batch numbers are 20 wide everywhere they travel (a long farm
--   number plus "01" already needs 11).

SET @palvorin_sql_notes = @@session.sql_notes;
SET SESSION sql_notes = 0;

DROP TABLE IF EXISTS `work_mkg`, `work_msc`, `work_msc_zusatzfelder`, `work_betriebe`,
  `work_batch_mkg`, `work_batch_msc`, `work_batch_neu`, `work_update`, `work_zaehler`,
  `work_temp`, `work_anzeige_neu`, `work_anzeige_print`, `work_export`, `drkfehler`,
  `rearchiv_neu`, `work_betriebe_erf`, `work_stb`, `work_erf`, `work_daten`,
  `stamm_adr`, `paramverarb`, `paramerfass`, `verzeichnisse`, `konst`, `user_db`,
  `filter`, `druckertable`, `logdaten`,
  `schl_texte`, `schl_icon`, `schl_batchart`, `schl_nachk`, `schl_bhv`, `schl_rb`,
  `schl_tkenn`, `schl_prkz_adis`, `schl_untersuchungsart`, `methode`, `schema`,
  `intervall`, `frequenz`, `pruef_pmdat`, `schlart`, `gemelk`, `art_rueck`,
  `wahrtabelle`, `ausgabe`, `anrede`, `herkunft`, `iso`, `base_felder`, `base_mscin`,
  `aded_ddeddi`, `aded_ddeddi_exp`, `aded_ddeddi_header_exp`, `export_lauf`, `export_datei`,
  `ladekontrolle`;

SET SESSION sql_notes = @palvorin_sql_notes;

-- ---------------------------------------------------------------------------
-- Working tables
-- ---------------------------------------------------------------------------

-- One row per animal sample. Column order is binding (bulk load by position).
-- Rows inserted by the checks (placeholders) fill only block, kasten, flnr,
-- status and status_fla: ENTITY stays NULL ("entity is null" finds them),
-- PDatum stays NULL (min/max of the test dates skip them), UpdKz stays NULL
-- (they never equal a check level).
CREATE TABLE `work_mkg` (
  `Block`      BIGINT       NOT NULL DEFAULT 0,
  `LfdNr`      INT          NOT NULL AUTO_INCREMENT,
  `BNBS`       VARCHAR(15)  NULL DEFAULT NULL,
  `AE`         VARCHAR(2)   NULL DEFAULT NULL,
  `SCHART`     VARCHAR(1)   NULL DEFAULT NULL,
  `FLNR`       INT          NULL DEFAULT NULL,
  `KASTEN`     VARCHAR(20)  NOT NULL DEFAULT '',
  `ENTITY`     VARCHAR(6)   NULL DEFAULT NULL,
  `GEMELK`     VARCHAR(1)   NULL DEFAULT NULL,
  `MBA`        VARCHAR(6)   NULL DEFAULT NULL,
  `MBM`        VARCHAR(6)   NULL DEFAULT NULL,
  `MK`         VARCHAR(3)   NULL DEFAULT NULL,
  `MKT`        VARCHAR(3)   NULL DEFAULT NULL,
  `MKA`        DOUBLE       NULL DEFAULT NULL,
  `OHR`        VARCHAR(15)  NULL DEFAULT NULL,
  `PDatum`     VARCHAR(8)   NULL DEFAULT NULL,
  `PRM`        VARCHAR(1)   NULL DEFAULT NULL,
  `PRS`        VARCHAR(1)   NULL DEFAULT NULL,
  `PRI`        VARCHAR(2)   NULL DEFAULT NULL,
  `MFR`        VARCHAR(1)   NULL DEFAULT NULL,
  `PRKZ`       VARCHAR(1)   NULL DEFAULT NULL,
  `LMU`        VARCHAR(2)   NULL DEFAULT NULL,
  `MTIME`      VARCHAR(6)   NULL DEFAULT NULL,
  `TNAME`      VARCHAR(24)  NULL DEFAULT NULL,
  `STNR`       VARCHAR(15)  NULL DEFAULT NULL,
  `Barcode`    VARCHAR(15)  NULL DEFAULT NULL,
  `MEreignis`  VARCHAR(3)   NULL DEFAULT NULL,
  `BlockID`    VARCHAR(20)  NULL DEFAULT NULL,
  `Status`     INT          NOT NULL DEFAULT 30,
  `UpdKz`      VARCHAR(1)   NULL DEFAULT NULL,
  `KZNAME`     VARCHAR(1)   NULL DEFAULT NULL,
  `KZSTALLNR`  VARCHAR(1)   NULL DEFAULT NULL,
  `gemolken`   VARCHAR(1)   NULL DEFAULT NULL,
  `Status_fla` INT          NOT NULL DEFAULT 0,
  `mkab`       VARCHAR(3)   NULL DEFAULT NULL,
  `mkmo`       VARCHAR(3)   NULL DEFAULT NULL,
  `mkmi`       VARCHAR(3)   NULL DEFAULT NULL,
  `Prolion`    VARCHAR(1)   NULL DEFAULT NULL,
  KEY `ix_mkg_lfdnr` (`LfdNr`),
  KEY `ix_mkg_kasten_flnr` (`KASTEN`, `FLNR`),
  KEY `ix_mkg_block_kasten` (`Block`, `KASTEN`),
  KEY `ix_mkg_blockid` (`BlockID`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per analysed bottle. Column order is binding (bulk load by position).
-- Result values are texts holding the value times 100; the analyser delivers
-- at most five characters per value.
CREATE TABLE `work_msc` (
  `Block`       BIGINT       NOT NULL DEFAULT 0,
  `LfdNr`       INT          NOT NULL AUTO_INCREMENT,
  `BATCH`       VARCHAR(20)  NOT NULL DEFAULT '',
  `FLNR`        INT          NULL DEFAULT NULL,
  `EP`          VARCHAR(5)   NOT NULL DEFAULT '',
  `FP`          VARCHAR(5)   NOT NULL DEFAULT '',
  `LP`          VARCHAR(5)   NOT NULL DEFAULT '',
  `HST`         VARCHAR(5)   NOT NULL DEFAULT '',
  `ZZ`          VARCHAR(5)   NOT NULL DEFAULT '',
  `Barcode`     VARCHAR(15)  NOT NULL DEFAULT '',
  `MSCART`      VARCHAR(15)  NOT NULL DEFAULT '',
  `BlockID`     VARCHAR(20)  NOT NULL DEFAULT '',
  `Status`      INT          NOT NULL DEFAULT 30,
  `UDAT`        DATE         NULL DEFAULT NULL,
  `GName`       VARCHAR(10)  NOT NULL DEFAULT '',
  `IDAT`        DATETIME     NULL DEFAULT NULL,
  `updkz`       VARCHAR(1)   NOT NULL DEFAULT '',
  `MSCID1`      VARCHAR(10)  NOT NULL DEFAULT '',
  `MSCID2`      VARCHAR(10)  NOT NULL DEFAULT '',
  `MSCID3`      VARCHAR(10)  NOT NULL DEFAULT '',
  `PHID`        VARCHAR(5)   NOT NULL DEFAULT '',
  `fourier`     VARCHAR(1)   NOT NULL DEFAULT '',
  `Kommentar`   VARCHAR(14)  NOT NULL DEFAULT '',
  `Merkmal1`    VARCHAR(10)  NOT NULL DEFAULT '',
  `Merkmal2`    VARCHAR(10)  NOT NULL DEFAULT '',
  `Merkmal3`    VARCHAR(10)  NOT NULL DEFAULT '',
  `LIMSKasten`  VARCHAR(20)  NOT NULL DEFAULT '',
  `LIMSFlasche` INT          NULL DEFAULT 0,
  `LIMSNummer`  INT          NULL DEFAULT 0,
  KEY `ix_msc_lfdnr` (`LfdNr`),
  KEY `ix_msc_batch_flnr` (`BATCH`, `FLNR`),
  KEY `ix_msc_block` (`Block`),
  KEY `ix_msc_blockid` (`BlockID`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Additional analysis results, several per bottle (bulk loaded by position).
CREATE TABLE `work_msc_zusatzfelder` (
  `lfdnr_msc` INT          NULL DEFAULT NULL,
  `ohrmarke`  VARCHAR(15)  NULL DEFAULT NULL,
  `batch_msc` VARCHAR(20)  NULL DEFAULT NULL,
  `Flasche`   INT          NULL DEFAULT NULL,
  `folge`     INT          NULL DEFAULT NULL,
  `wert`      DOUBLE       NULL DEFAULT NULL,
  `nachkomma` INT          NULL DEFAULT NULL,
  `UartCode`  INT          NULL DEFAULT NULL,
  `Text`      VARCHAR(20)  NULL DEFAULT NULL,
  KEY `ix_msczu_batch_flasche` (`batch_msc`, `Flasche`),
  KEY `ix_msczu_lfdnr` (`lfdnr_msc`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- One row per imported farm block. The flags default to the values a fresh
-- farm row must carry: PRDOK "F" (test date not confirmed, window check
-- runs), ausg_gmlp "F" (duplicate ear tags count, unless the master data
-- says separate collection), the other ausg_* "F".
CREATE TABLE `work_betriebe` (
  `BETRIEB`     VARCHAR(15)  NOT NULL DEFAULT '',
  `AE`          VARCHAR(2)   NOT NULL DEFAULT '',
  `SCHART`      VARCHAR(1)   NOT NULL DEFAULT '',
  `PRD`         DATE         NULL DEFAULT NULL,
  `PRD_orig`    VARCHAR(10)  NOT NULL DEFAULT '',
  `PRM`         VARCHAR(1)   NOT NULL DEFAULT '',
  `PRS`         VARCHAR(1)   NOT NULL DEFAULT '',
  `PRI`         VARCHAR(2)   NOT NULL DEFAULT '',
  `MFR`         VARCHAR(1)   NOT NULL DEFAULT '',
  `PRM_orig`    VARCHAR(2)   NOT NULL DEFAULT '',
  `PRS_orig`    VARCHAR(2)   NOT NULL DEFAULT '',
  `PRI_orig`    VARCHAR(2)   NOT NULL DEFAULT '',
  `MFR_orig`    VARCHAR(2)   NOT NULL DEFAULT '',
  `PNR`         VARCHAR(15)  NOT NULL DEFAULT '',
  `GEMELK`      VARCHAR(1)   NOT NULL DEFAULT '',
  `MBA`         TIME         NULL DEFAULT NULL,
  `MBM`         TIME         NULL DEFAULT NULL,
  `MEA`         TIME         NULL DEFAULT NULL,
  `MEM`         TIME         NULL DEFAULT NULL,
  `MBA_orig`    VARCHAR(8)   NOT NULL DEFAULT '',
  `MBM_orig`    VARCHAR(8)   NOT NULL DEFAULT '',
  `MEA_orig`    VARCHAR(8)   NOT NULL DEFAULT '',
  `MEM_orig`    VARCHAR(8)   NOT NULL DEFAULT '',
  `PRKNA`       VARCHAR(2)   NOT NULL DEFAULT '',
  `SN`          VARCHAR(50)  NOT NULL DEFAULT '',
  `block`       BIGINT       NOT NULL DEFAULT 0,
  `Status`      INT          NOT NULL DEFAULT 0,
  `EDVNR`       INT          NULL DEFAULT 0,
  `NameBS`      VARCHAR(64)  NOT NULL DEFAULT '',
  `DHERK`       VARCHAR(1)   NOT NULL DEFAULT '',
  `PRDOK`       VARCHAR(1)   NOT NULL DEFAULT 'F',
  `GEMOK`       VARCHAR(1)   NOT NULL DEFAULT '',
  `HNK`         INT          NULL DEFAULT 0,
  `fcode`       INT          NULL DEFAULT 0,
  `anz_tr`      INT          NULL DEFAULT 0,
  `anz_gem`     INT          NULL DEFAULT 0,
  `anz_pr`      INT          NULL DEFAULT 0,
  `PMNR`        VARCHAR(3)   NOT NULL DEFAULT '',
  `ERF_DAT`     VARCHAR(8)   NOT NULL DEFAULT '',
  `ausg_schart` INT          NULL DEFAULT NULL,
  `ausg_gmlp`   VARCHAR(1)   NOT NULL DEFAULT 'F',
  `ausg_ziege`  VARCHAR(1)   NOT NULL DEFAULT 'F',
  `ausg_umrech` VARCHAR(1)   NOT NULL DEFAULT 'F',
  `ausg_rueck`  VARCHAR(1)   NOT NULL DEFAULT 'F',
  `akt_code`    VARCHAR(1)   NOT NULL DEFAULT '',
  `export`      INT          NOT NULL DEFAULT 0,
  `device_id`   VARCHAR(17)  NOT NULL DEFAULT '',
  `batchart`    INT          NULL DEFAULT NULL,
  `bhv1`        VARCHAR(1)   NULL DEFAULT '',
  -- row key for the farm assignment, which edits single rows of a block
  `betr_id`     BIGINT       NOT NULL AUTO_INCREMENT,
  KEY `ix_betriebe_id` (`betr_id`),
  KEY `ix_betriebe_block` (`block`),
  KEY `ix_betriebe_edvnr` (`EDVNR`),
  KEY `ix_betriebe_betrieb_ae` (`BETRIEB`, `AE`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Per crate, rebuilt by every check run. zeile1 must start at 0: only the
-- farm line of a block is set to 1.
CREATE TABLE `work_batch_mkg` (
  `ID`           BIGINT       NOT NULL AUTO_INCREMENT,
  `block`        BIGINT       NULL DEFAULT NULL,
  `kasten`       VARCHAR(20)  NULL DEFAULT NULL,
  `flaschen`     DOUBLE       NULL DEFAULT NULL,
  `status_batch` INT          NULL DEFAULT NULL,
  `zeile1`       INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (`ID`),
  KEY `ix_batch_mkg_block` (`block`),
  KEY `ix_batch_mkg_kasten` (`kasten`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Per analysis batch, rebuilt by every check run. idat keeps the time of
-- the import (the overview shows it).
CREATE TABLE `work_batch_msc` (
  `block`        BIGINT       NULL DEFAULT NULL,
  `batch`        VARCHAR(20)  NULL DEFAULT NULL,
  `flaschen`     BIGINT       NULL DEFAULT NULL,
  `status_batch` INT          NULL DEFAULT NULL,
  `udat`         DATE         NULL DEFAULT NULL,
  `gname`        VARCHAR(10)  NULL DEFAULT NULL,
  `idat`         DATETIME     NULL DEFAULT NULL,
  `mscid1`       VARCHAR(10)  NULL DEFAULT NULL,
  `mscid2`       VARCHAR(10)  NULL DEFAULT NULL,
  `mscid3`       VARCHAR(10)  NULL DEFAULT NULL,
  KEY `ix_batch_msc_batch` (`batch`),
  KEY `ix_batch_msc_block` (`block`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The farm/batch overview. ID is the primary key so that "insert ignore"
-- skips a crate row already present; batch-only rows take auto values.
-- NULL means "absent" here: status_betr NULL is a batch without farm, kasten
-- NULL a batch without crate, batch NULL a crate without batch.
CREATE TABLE `work_batch_neu` (
  `ID`           BIGINT       NOT NULL AUTO_INCREMENT,
  `block`        BIGINT       NULL DEFAULT NULL,
  `edvnr`        INT          NULL DEFAULT NULL,
  `status_betr`  INT          NULL DEFAULT NULL,
  `icon_betr`    MEDIUMBLOB   NULL,
  `sn`           VARCHAR(50)  NULL DEFAULT NULL,
  `betrieb`      VARCHAR(15)  NULL DEFAULT NULL,
  `ae`           VARCHAR(2)   NULL DEFAULT NULL,
  `kurzname`     VARCHAR(64)  NULL DEFAULT NULL,
  `prd`          DATE         NULL DEFAULT NULL,
  `prm`          VARCHAR(1)   NULL DEFAULT NULL,
  `prs`          VARCHAR(1)   NULL DEFAULT NULL,
  `pri`          VARCHAR(2)   NULL DEFAULT NULL,
  `mfr`          VARCHAR(1)   NULL DEFAULT NULL,
  `prkna`        VARCHAR(4)   NULL DEFAULT NULL,
  `kasten`       VARCHAR(20)  NULL DEFAULT NULL,
  `mkg_fla`      INT          NULL DEFAULT NULL,
  `status_batch` INT          NULL DEFAULT NULL,
  `icon_batch`   MEDIUMBLOB   NULL,
  `batch`        VARCHAR(20)  NULL DEFAULT NULL,
  `msc_fla`      BIGINT       NULL DEFAULT NULL,
  `udat`         DATE         NULL DEFAULT NULL,
  `gname`        VARCHAR(10)  NULL DEFAULT NULL,
  `idat`         DATETIME     NULL DEFAULT NULL,
  `zeile1`       INT          NULL DEFAULT 0,
  `BlockMsc`     BIGINT       NULL DEFAULT NULL,
  `SchonUPD`     VARCHAR(1)   NULL DEFAULT NULL,
  `mscid1`       VARCHAR(10)  NULL DEFAULT NULL,
  `mscid2`       VARCHAR(10)  NULL DEFAULT NULL,
  `mscid3`       VARCHAR(10)  NULL DEFAULT NULL,
  `geloescht`    VARCHAR(1)   NULL DEFAULT NULL,
  `ausg`         VARCHAR(1)   NULL DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `ix_batch_neu_block_kasten` (`block`, `kasten`),
  KEY `ix_batch_neu_kasten` (`kasten`),
  KEY `ix_batch_neu_batch` (`batch`),
  KEY `ix_batch_neu_edvnr` (`edvnr`),
  KEY `ix_batch_neu_betrieb_ae` (`betrieb`, `ae`),
  KEY `ix_batch_neu_status_betr` (`status_betr`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Findings and counters of the checks. kasten also carries crate numbers
-- with five leading zeros, ear tags and the 19-character export stamp.
CREATE TABLE `work_update` (
  `block`     BIGINT       NULL DEFAULT NULL,
  `pruef_id`  INT          NULL DEFAULT NULL,
  `kasten`    VARCHAR(30)  NULL DEFAULT NULL,
  `flasche`   INT          NULL DEFAULT NULL,
  `checkdata` INT          NULL DEFAULT NULL,
  `id`        BIGINT       NULL DEFAULT NULL,
  KEY `ix_update_pruef_block_kasten` (`pruef_id`, `block`, `kasten`),
  KEY `ix_update_pruef_kasten_flasche` (`pruef_id`, `kasten`, `flasche`),
  KEY `ix_update_id` (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Counters; filled by "insert ... select" without a column list, so exactly
-- these four columns in this order.
CREATE TABLE `work_zaehler` (
  `Block`   BIGINT       NULL DEFAULT NULL,
  `appl_id` INT          NULL DEFAULT NULL,
  `Art`     INT          NULL DEFAULT NULL,
  `Wert`    VARCHAR(10)  NULL DEFAULT NULL,
  KEY `ix_zaehler_appl_art` (`appl_id`, `Art`, `Block`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Scratch rows (exclusion codes, snapshot of the displayed rows). The
-- snapshot rows 4711/4712 belong to the user whose display they describe.
CREATE TABLE `work_temp` (
  `block`    BIGINT       NULL DEFAULT NULL,
  `kasten`   VARCHAR(20)  NULL DEFAULT NULL,
  `flasche`  INT          NULL DEFAULT NULL,
  `pruef_id` INT          NULL DEFAULT NULL,
  `id`       BIGINT       NULL DEFAULT NULL,
  `user_id`  INT          NULL DEFAULT NULL,
  KEY `ix_temp_pruef_kasten` (`pruef_id`, `kasten`, `id`),
  KEY `ix_temp_pruef_block` (`pruef_id`, `block`),
  KEY `ix_temp_pruef_user` (`pruef_id`, `user_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Per-user sample display. Most columns are set to null by the editing
-- commands, so they stay nullable. kasten holds a batch in parentheses;
-- stnr and tname are as wide as their sources in work_mkg. Zaehler is the
-- line key.
CREATE TABLE `work_anzeige_neu` (
  `block`      BIGINT       NULL DEFAULT NULL,
  `user_id`    INT          NULL DEFAULT NULL,
  `lfdnr_mkg`  INT          NULL DEFAULT NULL,
  `ohr`        VARCHAR(15)  NULL DEFAULT NULL,
  `stnr`       VARCHAR(15)  NULL DEFAULT NULL,
  `tname`      VARCHAR(24)  NULL DEFAULT NULL,
  `kasten`     VARCHAR(22)  NULL DEFAULT NULL,
  `flnr_mkg`   INT          NULL DEFAULT NULL,
  `prd`        VARCHAR(10)  NULL DEFAULT NULL,
  `mtime`      TIME         NULL DEFAULT NULL,
  `mka`        DOUBLE       NULL DEFAULT NULL,
  `sort_date`  DATETIME     NULL DEFAULT NULL,
  `sort_fl`    BIGINT       NULL DEFAULT NULL,
  `status_mkg` INT          NULL DEFAULT NULL,
  `kzaehl_mkg` INT          NULL DEFAULT NULL,
  `lfdnr_msc`  INT          NULL DEFAULT NULL,
  `batch`      VARCHAR(20)  NULL DEFAULT NULL,
  `flnr_msc`   INT          NULL DEFAULT NULL,
  `fp`         DOUBLE       NULL DEFAULT NULL,
  `ep`         DOUBLE       NULL DEFAULT NULL,
  `lp`         DOUBLE       NULL DEFAULT NULL,
  `zz`         INT          NULL DEFAULT NULL,
  `hst`        INT          NULL DEFAULT NULL,
  `ph`         DOUBLE       NULL DEFAULT NULL,
  `status_msc` INT          NULL DEFAULT NULL,
  `kzaehl_msc` INT          NULL DEFAULT NULL,
  `MyCheck`    VARCHAR(1)   NULL DEFAULT '0',
  `AktionMKG`  VARCHAR(1)   NULL DEFAULT NULL,
  `AktionMSC`  VARCHAR(1)   NULL DEFAULT NULL,
  `Versteckt`  VARCHAR(1)   NULL DEFAULT '0',
  `Zaehler`    BIGINT       NOT NULL AUTO_INCREMENT,
  `prkz`       VARCHAR(1)   NULL DEFAULT NULL,
  `Kommentar`  VARCHAR(14)  NULL DEFAULT NULL,
  `MFR`        VARCHAR(1)   NULL DEFAULT NULL,
  `Sort_Stnr`  INT          NULL DEFAULT NULL,
  `kzstnr`     VARCHAR(1)   NULL DEFAULT NULL,
  `fourier`    VARCHAR(1)   NULL DEFAULT NULL,
  -- "1": the information findings of the line were accepted; the write-back
  -- resets the sample's status beside any other pending correction
  `Bestaetigt` VARCHAR(1)   NULL DEFAULT NULL,
  PRIMARY KEY (`Zaehler`),
  KEY `ix_anzeige_user_block_kasten` (`user_id`, `block`, `kasten`),
  KEY `ix_anzeige_user_sort` (`user_id`, `sort_fl`),
  KEY `ix_anzeige_user_lfdnr` (`user_id`, `lfdnr_mkg`),
  KEY `ix_anzeige_kasten` (`kasten`),
  KEY `ix_anzeige_batch` (`batch`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Display lines kept for the export prints. ohr also holds the farm header
-- text ("BS = ... FAX-Nr. : --> ... <--"); kasten may be bracketed more than
-- once.
CREATE TABLE `work_anzeige_print` (
  `block`      BIGINT       NULL DEFAULT NULL,
  `user_id`    INT          NULL DEFAULT NULL,
  `lfdnr_mkg`  INT          NULL DEFAULT NULL,
  `ohr`        VARCHAR(64)  NULL DEFAULT NULL,
  `stnr`       VARCHAR(15)  NULL DEFAULT NULL,
  `tname`      VARCHAR(24)  NULL DEFAULT NULL,
  `kasten`     VARCHAR(30)  NULL DEFAULT NULL,
  `flnr_mkg`   INT          NULL DEFAULT NULL,
  `prd`        VARCHAR(10)  NULL DEFAULT NULL,
  `mtime`      TIME         NULL DEFAULT NULL,
  `mka`        DOUBLE       NULL DEFAULT NULL,
  `sort_date`  DATETIME     NULL DEFAULT NULL,
  `sort_fl`    BIGINT       NULL DEFAULT NULL,
  `status_mkg` INT          NULL DEFAULT NULL,
  `kzaehl_mkg` INT          NULL DEFAULT NULL,
  `lfdnr_msc`  INT          NULL DEFAULT NULL,
  `batch`      VARCHAR(20)  NULL DEFAULT NULL,
  `flnr_msc`   INT          NULL DEFAULT NULL,
  `fp`         DOUBLE       NULL DEFAULT NULL,
  `ep`         DOUBLE       NULL DEFAULT NULL,
  `lp`         DOUBLE       NULL DEFAULT NULL,
  `zz`         INT          NULL DEFAULT NULL,
  `hst`        INT          NULL DEFAULT NULL,
  `ph`         DOUBLE       NULL DEFAULT NULL,
  `status_msc` INT          NULL DEFAULT NULL,
  `kzaehl_msc` INT          NULL DEFAULT NULL,
  `MyCheck`    VARCHAR(1)   NULL DEFAULT '0',
  `AktionMKG`  VARCHAR(1)   NULL DEFAULT NULL,
  `AktionMSC`  VARCHAR(1)   NULL DEFAULT NULL,
  `Versteckt`  VARCHAR(1)   NULL DEFAULT '0',
  `Zaehler`    BIGINT       NOT NULL AUTO_INCREMENT,
  `ExportTag`  VARCHAR(10)  NULL DEFAULT NULL,
  `TagZaehler` INT          NULL DEFAULT NULL,
  `EDVNR`      INT          NULL DEFAULT NULL,
  `Kommentar`  VARCHAR(14)  NULL DEFAULT NULL,
  `MFR`        VARCHAR(1)   NULL DEFAULT NULL,
  `FAX`        VARCHAR(50)  NULL DEFAULT NULL,
  `tkenn`      VARCHAR(1)   NULL DEFAULT NULL,
  `sort_stnr`  INT          NULL DEFAULT NULL,
  `prkz`       VARCHAR(1)   NULL DEFAULT NULL,
  `sort_bs_ae` VARCHAR(17)  NULL DEFAULT NULL,
  PRIMARY KEY (`Zaehler`),
  KEY `ix_print_export` (`ExportTag`, `TagZaehler`, `EDVNR`),
  KEY `ix_print_block` (`block`),
  KEY `ix_print_user` (`user_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Export lines under construction. mkg_id/msc_id are '' (not NULL) on lines
-- without a sample or analysis row: the clean-up after an export looks for
-- id_msc = "" in rearchiv_neu. bs_child and prd_child also take the crate of
-- a display line and a test date as YYYY-MM-DD (BHV1 data file).
CREATE TABLE `work_export` (
  `sort_art`      INT          NULL DEFAULT NULL,
  `sort_block`    BIGINT       NULL DEFAULT NULL,
  `sort_edvnr`    INT          NULL DEFAULT NULL,
  `sort_satzart`  INT          NULL DEFAULT NULL,
  `sort_enti`     INT          NULL DEFAULT NULL,
  `sort_oma`      VARCHAR(15)  NULL DEFAULT NULL,
  `mkg_id`        VARCHAR(20)  NOT NULL DEFAULT '',
  `msc_id`        VARCHAR(20)  NOT NULL DEFAULT '',
  `satzart_child` VARCHAR(2)   NULL DEFAULT NULL,
  `bs_child`      VARCHAR(22)  NULL DEFAULT NULL,
  `ae_child`      VARCHAR(2)   NULL DEFAULT NULL,
  `schart_child`  INT          NULL DEFAULT NULL,
  `prd_child`     VARCHAR(10)  NULL DEFAULT NULL,
  `prkna`         VARCHAR(2)   NULL DEFAULT NULL,
  `daten`         LONGTEXT     NULL,
  `sort_bs_ae`    VARCHAR(17)  NULL DEFAULT NULL,
  KEY `ix_export_order` (`sort_art`, `sort_bs_ae`, `sort_block`, `sort_enti`, `sort_satzart`, `sort_oma`),
  KEY `ix_export_block` (`sort_block`, `sort_enti`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Error list for printing.
CREATE TABLE `drkfehler` (
  `kasten`    VARCHAR(20)  NULL DEFAULT NULL,
  `block`     BIGINT       NULL DEFAULT NULL,
  `ohr`       VARCHAR(15)  NULL DEFAULT NULL,
  `mka`       DOUBLE       NULL DEFAULT NULL,
  `namebs`    VARCHAR(64)  NULL DEFAULT NULL,
  `flnr`      INT          NULL DEFAULT NULL,
  `status`    INT          NULL DEFAULT NULL,
  `status_fla` INT         NULL DEFAULT NULL,
  `text`      VARCHAR(100) NULL DEFAULT NULL,
  `betrieb`   VARCHAR(15)  NULL DEFAULT NULL,
  `kurzname`  VARCHAR(64)  NULL DEFAULT NULL,
  `batch`     VARCHAR(20)  NULL DEFAULT NULL,
  `Fpr`       DOUBLE       NULL DEFAULT NULL,
  `Epr`       DOUBLE       NULL DEFAULT NULL,
  `ZZ`        INT          NULL DEFAULT NULL,
  `mkg_fla`   INT          NULL DEFAULT NULL,
  `msc_fla`   INT          NULL DEFAULT NULL,
  `Ausbetr`   VARCHAR(1)   NULL DEFAULT NULL,
  `kommentar` VARCHAR(14)  NULL DEFAULT NULL,
  -- the workstation user whose error list the row belongs to
  `user_id`   INT          NULL DEFAULT NULL,
  KEY `ix_drkfehler_kasten` (`kasten`, `mkg_fla`),
  KEY `ix_drkfehler_user` (`user_id`, `kasten`, `mkg_fla`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Re-archiving index; filled by "insert ... select" without a column list,
-- so exactly these four columns in this order.
CREATE TABLE `rearchiv_neu` (
  `edvnr`  INT          NULL DEFAULT NULL,
  `id_mkg` VARCHAR(20)  NOT NULL DEFAULT '',
  `id_msc` VARCHAR(20)  NOT NULL DEFAULT '',
  `export` VARCHAR(20)  NULL DEFAULT NULL,
  KEY `ix_rearchiv_edvnr` (`edvnr`, `export`),
  KEY `ix_rearchiv_id_msc` (`id_msc`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Tables shared with the sibling capture program.
CREATE TABLE `work_betriebe_erf` (
  `BETRIEB` VARCHAR(15)  NULL DEFAULT NULL,
  `AE`      VARCHAR(2)   NULL DEFAULT NULL,
  `SCHART`  VARCHAR(1)   NULL DEFAULT NULL,
  `PRD`     DATE         NULL DEFAULT NULL,
  `PRM`     VARCHAR(1)   NULL DEFAULT NULL,
  `PRS`     VARCHAR(1)   NULL DEFAULT NULL,
  `PRI`     VARCHAR(2)   NULL DEFAULT NULL,
  `MFR`     VARCHAR(1)   NULL DEFAULT NULL,
  `PNR`     VARCHAR(15)  NULL DEFAULT NULL,
  `GEMELK`  VARCHAR(1)   NULL DEFAULT NULL,
  `MBA`     TIME         NULL DEFAULT NULL,
  `MBM`     TIME         NULL DEFAULT NULL,
  `MEA`     TIME         NULL DEFAULT NULL,
  `MEM`     TIME         NULL DEFAULT NULL,
  `PRKNA`   VARCHAR(2)   NULL DEFAULT NULL,
  `SN`      VARCHAR(50)  NULL DEFAULT NULL,
  `block`   BIGINT       NULL DEFAULT NULL,
  `Nachk`   VARCHAR(3)   NULL DEFAULT NULL,
  `Status`  VARCHAR(1)   NULL DEFAULT NULL,
  `EDVNR`   VARCHAR(15)  NULL DEFAULT NULL,
  `NameBS`  VARCHAR(30)  NULL DEFAULT NULL,
  `UDAT`    DATE         NULL DEFAULT NULL,
  `Feld1`   VARCHAR(20)  NULL DEFAULT NULL,
  `Feld2`   VARCHAR(20)  NULL DEFAULT NULL,
  `Feld3`   VARCHAR(20)  NULL DEFAULT NULL,
  `Feld4`   VARCHAR(20)  NULL DEFAULT NULL,
  `Feld5`   VARCHAR(20)  NULL DEFAULT NULL,
  `Feld6`   VARCHAR(20)  NULL DEFAULT NULL,
  `Feld7`   VARCHAR(20)  NULL DEFAULT NULL,
  `Feld8`   VARCHAR(20)  NULL DEFAULT NULL,
  `User`    INT          NULL DEFAULT NULL,
  `Fertig`  VARCHAR(1)   NULL DEFAULT NULL,
  `Vorgang` INT          NULL DEFAULT NULL,
  `APRM`    VARCHAR(1)   NULL DEFAULT NULL,
  `APRS`    VARCHAR(1)   NULL DEFAULT NULL,
  `APRI`    VARCHAR(1)   NULL DEFAULT NULL,
  `AMFR`    VARCHAR(1)   NULL DEFAULT NULL,
  KEY `ix_betriebe_erf_block` (`block`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Stable book lines (bulk loaded; columns filled by item alias).
CREATE TABLE `work_stb` (
  `Block`    BIGINT       NULL DEFAULT NULL,
  `Lfd`      INT          NULL DEFAULT NULL,
  `BNBS`     VARCHAR(15)  NULL DEFAULT NULL,
  `AE`       VARCHAR(2)   NULL DEFAULT NULL,
  `Schart`   VARCHAR(1)   NULL DEFAULT NULL,
  `OHR`      VARCHAR(15)  NULL DEFAULT NULL,
  `STNR`     VARCHAR(15)  NULL DEFAULT NULL,
  `TNAME`    VARCHAR(24)  NULL DEFAULT NULL,
  `Vorgang`  INT          NULL DEFAULT NULL,
  `VLfdnr`   INT          NULL DEFAULT NULL,
  `Export`   VARCHAR(1)   NULL DEFAULT NULL,
  `Block_Id` VARCHAR(20)  NULL DEFAULT NULL,
  KEY `ix_stb_page` (`BNBS`, `AE`, `Vorgang`),
  KEY `ix_stb_vlfdnr` (`VLfdnr`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Owned by the capture program; this program only joins on block and
-- repairs the tables.
CREATE TABLE `work_erf` (
  `block` BIGINT NULL DEFAULT NULL,
  KEY `ix_erf_block` (`block`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `work_daten` (
  `block` BIGINT NULL DEFAULT NULL,
  KEY `ix_daten_block` (`block`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Master data and configuration
-- ---------------------------------------------------------------------------

-- Farm address master data. EDVNR is not unique: farms imported from ADIS
-- address files wait with EDVNR 0, and duplicate numbers are reported by the
-- program rather than refused. Defaults are those of a newly imported farm.
-- LPMDAT 1900-01-01 means "no last test".
CREATE TABLE `stamm_adr` (
  `EDVNR`       INT          NULL DEFAULT 0,
  `KURZBEZ`     VARCHAR(64)  NULL DEFAULT NULL,
  `BS`          VARCHAR(9)   NULL DEFAULT NULL,
  `EU`          VARCHAR(15)  NULL DEFAULT NULL,
  `BN`          VARCHAR(8)   NULL DEFAULT NULL,
  `AE`          VARCHAR(2)   NULL DEFAULT NULL,
  `ANREDE`      VARCHAR(30)  NULL DEFAULT NULL,
  `NAME`        VARCHAR(30)  NULL DEFAULT NULL,
  `VORNAME`     VARCHAR(30)  NULL DEFAULT NULL,
  `STRASSE`     VARCHAR(30)  NULL DEFAULT NULL,
  `PLZ`         VARCHAR(5)   NULL DEFAULT NULL,
  `ORT`         VARCHAR(30)  NULL DEFAULT NULL,
  `ORTSTEIL`    VARCHAR(30)  NULL DEFAULT NULL,
  `TELEFON`     VARCHAR(20)  NULL DEFAULT NULL,
  `FAX`         VARCHAR(20)  NULL DEFAULT NULL,
  `EMAIL`       VARCHAR(64)  NULL DEFAULT NULL,
  `TKENN`       VARCHAR(1)   NULL DEFAULT NULL,
  `Probenehmer` VARCHAR(10)  NULL DEFAULT NULL,
  `PRM`         VARCHAR(1)   NULL DEFAULT NULL,
  `PRS`         VARCHAR(1)   NULL DEFAULT NULL,
  `PRI`         VARCHAR(2)   NULL DEFAULT NULL,
  `MFR`         VARCHAR(1)   NULL DEFAULT NULL,
  `PRM_orig`    VARCHAR(2)   NULL DEFAULT NULL,
  `PRS_orig`    VARCHAR(2)   NULL DEFAULT NULL,
  `PRI_orig`    VARCHAR(2)   NULL DEFAULT NULL,
  `MFR_orig`    VARCHAR(2)   NULL DEFAULT NULL,
  `KA`          VARCHAR(10)  NULL DEFAULT NULL,
  `Anschrift1`  VARCHAR(38)  NULL DEFAULT NULL,
  `Anschrift2`  VARCHAR(38)  NULL DEFAULT NULL,
  `Anschrift3`  VARCHAR(38)  NULL DEFAULT NULL,
  `Anschrift4`  VARCHAR(38)  NULL DEFAULT NULL,
  `Anschrift5`  VARCHAR(38)  NULL DEFAULT NULL,
  `Anschrift6`  VARCHAR(38)  NULL DEFAULT NULL,
  `BATCHART`    INT          NULL DEFAULT 0,
  `GMLP`        VARCHAR(10)  NULL DEFAULT 'N',
  `HOST`        VARCHAR(10)  NULL DEFAULT 'J',
  `SCHART`      VARCHAR(50)  NULL DEFAULT '1',
  `Agemelk`     VARCHAR(20)  NULL DEFAULT NULL,
  `AMZM`        VARCHAR(20)  NULL DEFAULT NULL,
  `AMZA`        VARCHAR(20)  NULL DEFAULT NULL,
  `AANZGem`     INT          NULL DEFAULT NULL,
  `AANZTR`      INT          NULL DEFAULT NULL,
  `APMDAT`      VARCHAR(10)  NULL DEFAULT NULL,
  `APNR`        VARCHAR(20)  NULL DEFAULT NULL,
  `AANZProben`  INT          NULL DEFAULT NULL,
  `Lgemelk`     VARCHAR(20)  NULL DEFAULT NULL,
  `LANZGem`     INT          NULL DEFAULT NULL,
  `LANZTR`      INT          NULL DEFAULT NULL,
  `LPMDAT`      DATE         NULL DEFAULT '1900-01-01',
  `LPNR`        VARCHAR(20)  NULL DEFAULT NULL,
  `LVERDAT`     VARCHAR(20)  NULL DEFAULT NULL,
  `LANZProben`  INT          NULL DEFAULT NULL,
  `LAMZM`       VARCHAR(20)  NULL DEFAULT NULL,
  `LAMZA`       VARCHAR(20)  NULL DEFAULT NULL,
  `Art`         VARCHAR(1)   NULL DEFAULT '4',
  `Ziege`       VARCHAR(10)  NULL DEFAULT 'N',
  `AusBetr`     VARCHAR(1)   NULL DEFAULT '',
  `NachK`       VARCHAR(1)   NULL DEFAULT '',
  `bhv1`        VARCHAR(1)   NULL DEFAULT '',
  `RBloeschen`  VARCHAR(1)   NULL DEFAULT NULL,
  `NKAnmeldung` DATE         NULL DEFAULT NULL,
  `SatzID`      BIGINT       NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (`SatzID`),
  KEY `ix_stamm_edvnr` (`EDVNR`),
  KEY `ix_stamm_bs_ae` (`BS`, `AE`),
  KEY `ix_stamm_bn_ae` (`BN`, `AE`),
  KEY `ix_stamm_eu_ae` (`EU`, `AE`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Processing parameters, exactly one row (pk 1). A rule switch is off only
-- with "N". MilchMin/MilchMax in kilograms, PHMin/PHMax in hundredths,
-- ZZMin/ZZMax in 1000 cells/ml, PlattenPlatz1/2 in megabytes.
CREATE TABLE `paramverarb` (
  `batchid`          INT          NULL DEFAULT 0,
  `msifid`           INT          NULL DEFAULT 1,
  `mbaid`            INT          NULL DEFAULT 1,
  `ziege`            VARCHAR(1)   NULL DEFAULT 'N',
  `ausgabe`          VARCHAR(1)   NULL DEFAULT 'N',
  `NachKgetrennt`    VARCHAR(1)   NULL DEFAULT 'N',
  `SCHART`           INT          NULL DEFAULT 1,
  `ADISEND`          VARCHAR(1)   NULL DEFAULT 'J',
  `MaxArchive`       INT          NULL DEFAULT 999,
  `PruefIt`          VARCHAR(1)   NULL DEFAULT 'N',
  `PruefOhr`         VARCHAR(1)   NULL DEFAULT 'J',
  `MilchPruef`       VARCHAR(1)   NULL DEFAULT 'J',
  `MilchMin`         DOUBLE       NULL DEFAULT 2,
  `MilchMax`         DOUBLE       NULL DEFAULT 99,
  `ZZPruef`          VARCHAR(1)   NULL DEFAULT 'J',
  `ZZMin`            INT          NULL DEFAULT 5,
  `ZZMax`            INT          NULL DEFAULT 9999,
  `InhaltoMKG`       VARCHAR(1)   NULL DEFAULT 'J',
  `MKGoInhalt`       VARCHAR(1)   NULL DEFAULT 'J',
  `PHLoesch`         VARCHAR(1)   NULL DEFAULT 'J',
  `PHMin`            DOUBLE       NULL DEFAULT 600,
  `PHMax`            DOUBLE       NULL DEFAULT 750,
  `LaborNr`          VARCHAR(5)   NULL DEFAULT '',
  `KastenGr`         INT          NULL DEFAULT 50,
  `MaxLogMonate`     INT          NULL DEFAULT 6,
  `GName`            VARCHAR(4)   NULL DEFAULT '',
  `PHID`             VARCHAR(4)   NULL DEFAULT '',
  `MSCID1`           VARCHAR(4)   NULL DEFAULT '',
  `MSCID2`           VARCHAR(4)   NULL DEFAULT '',
  `MSCID3`           VARCHAR(4)   NULL DEFAULT '',
  `KdNr`             VARCHAR(15)  NULL DEFAULT '',
  `PlattenPlatz1`    INT          NULL DEFAULT 500,
  `PlattenPlatz2`    INT          NULL DEFAULT 100,
  `pk`               BIGINT       NOT NULL DEFAULT 1,
  `ExportLogMonate`  INT          NULL DEFAULT 0,
  `PRDRobbiDiff`     INT          NULL DEFAULT 7,
  `FlOhneWert`       VARCHAR(1)   NULL DEFAULT 'J',
  `MerkmalText1`     VARCHAR(20)  NULL DEFAULT '',
  `MerkmalText2`     VARCHAR(20)  NULL DEFAULT '',
  `MerkmalText3`     VARCHAR(20)  NULL DEFAULT '',
  `MerkmalWert1`     VARCHAR(4)   NULL DEFAULT '',
  `MerkmalWert2`     VARCHAR(4)   NULL DEFAULT '',
  `MerkmalWert3`     VARCHAR(4)   NULL DEFAULT '',
  `MerkmalDezimal1`  INT          NULL DEFAULT 0,
  `MerkmalDezimal2`  INT          NULL DEFAULT 0,
  `MerkmalDezimal3`  INT          NULL DEFAULT 0,
  `MerkmaleAnzeigen` VARCHAR(1)   NULL DEFAULT 'N',
  `VersionExe`       VARCHAR(20)  NULL DEFAULT '',
  `VersionSql`       VARCHAR(20)  NULL DEFAULT '',
  `KKVzuKA`          INT          NULL DEFAULT 0,
  `schart_streng`    VARCHAR(1)   NULL DEFAULT 'N',
  `DateiRuhe`        INT          NULL DEFAULT 5,
  -- minutes the export waits for a site script's completion marker
  `ExportScriptMinuten` INT       NULL DEFAULT 10,
  PRIMARY KEY (`pk`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Parameters of the sibling capture program, one row.
CREATE TABLE `paramerfass` (
  `Bedeck`     INT          NULL DEFAULT 0,
  `Feld1`      VARCHAR(20)  NULL DEFAULT '',
  `Feld2`      VARCHAR(20)  NULL DEFAULT '',
  `Feld3`      VARCHAR(20)  NULL DEFAULT '',
  `Feld4`      VARCHAR(20)  NULL DEFAULT '',
  `Feld5`      VARCHAR(20)  NULL DEFAULT '',
  `Feld6`      VARCHAR(20)  NULL DEFAULT '',
  `Feld7`      VARCHAR(20)  NULL DEFAULT '',
  `Feld8`      VARCHAR(20)  NULL DEFAULT '',
  `BIC`        VARCHAR(20)  NULL DEFAULT '',
  `Text1`      VARCHAR(20)  NULL DEFAULT '',
  `Text2`      VARCHAR(20)  NULL DEFAULT '',
  `Text3`      VARCHAR(20)  NULL DEFAULT '',
  `Text4`      VARCHAR(20)  NULL DEFAULT '',
  `Text5`      VARCHAR(20)  NULL DEFAULT '',
  `Text6`      VARCHAR(20)  NULL DEFAULT '',
  `Text7`      VARCHAR(20)  NULL DEFAULT '',
  `Text8`      VARCHAR(20)  NULL DEFAULT '',
  `NAT`        VARCHAR(3)   NULL DEFAULT '',
  `LC`         VARCHAR(2)   NULL DEFAULT '',
  `BicOma`     INT          NULL DEFAULT 0,
  `Checker`    VARCHAR(6)   NULL DEFAULT '000000',
  `RotKZ`      VARCHAR(1)   NULL DEFAULT '0',
  `PruefPM`    VARCHAR(1)   NULL DEFAULT '0',
  `check1`     INT          NULL DEFAULT 0,
  `check2`     INT          NULL DEFAULT 0,
  `check3`     INT          NULL DEFAULT 0,
  `check4`     INT          NULL DEFAULT 0,
  `check5`     INT          NULL DEFAULT 0,
  `check6`     INT          NULL DEFAULT 0,
  `check7`     INT          NULL DEFAULT 0,
  `check8`     INT          NULL DEFAULT 0,
  `VersionExe` VARCHAR(20)  NULL DEFAULT '',
  `VersionSql` VARCHAR(20)  NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Configured directories, one row per directory and kind (DatenID).
CREATE TABLE `verzeichnisse` (
  `zaehler`     INT          NOT NULL AUTO_INCREMENT,
  `bezeichnung` VARCHAR(30)  NULL DEFAULT NULL,
  `pfad`        VARCHAR(200) NULL DEFAULT NULL,
  `folge`       INT          NULL DEFAULT NULL,
  `Datenformat` VARCHAR(20)  NULL DEFAULT '',
  `DateiEXT`    VARCHAR(15)  NULL DEFAULT '',
  `Alias`       VARCHAR(15)  NULL DEFAULT '',
  `DatenID`     INT          NULL DEFAULT NULL,
  `MitVerz`     VARCHAR(1)   NULL DEFAULT 'N',
  PRIMARY KEY (`zaehler`),
  KEY `ix_verzeichnisse_kind` (`DatenID`, `folge`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Counters, one row. LfdInsert starts above the running numbers of imported
-- analysis rows (up to 100000), so entered rows can be told apart.
CREATE TABLE `konst` (
  `BlockNr`     BIGINT  NOT NULL DEFAULT 1,
  `ImportNr`    BIGINT  NOT NULL DEFAULT 1,
  `ExportNr`    BIGINT  NOT NULL DEFAULT 0,
  `ArchivNr`    BIGINT  NOT NULL DEFAULT 0,
  `ArchivNrMSC` BIGINT  NOT NULL DEFAULT 0,
  `ErfNr`       BIGINT  NOT NULL DEFAULT 0,
  `BlockID`     BIGINT  NOT NULL DEFAULT 0,
  `LfdInsert`   INT     NOT NULL DEFAULT 100001
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Users. Password holds a salted hash (libsodium crypto_pwhash_str, up to
-- 128 characters); the default '!' matches no hash, so a row without a set
-- password cannot log in.
CREATE TABLE `user_db` (
  `Host`            VARCHAR(60)  NULL DEFAULT '%',
  `User`            VARCHAR(32)  NOT NULL,
  `Password`        VARCHAR(255) NOT NULL DEFAULT '!',
  `Usernr`          INT          NOT NULL,
  `inuseTRA`        VARCHAR(1)   NOT NULL DEFAULT 'N',
  `inuseERF`        VARCHAR(1)   NOT NULL DEFAULT 'N',
  `AllowTRA`        VARCHAR(1)   NOT NULL DEFAULT 'N',
  `AllowERF`        VARCHAR(1)   NOT NULL DEFAULT 'N',
  `erzeugt`         DATE         NULL DEFAULT NULL,
  `updateDatum`     DATE         NULL DEFAULT NULL,
  `geaendertzeit`   TIME         NULL DEFAULT NULL,
  `Zugang_benutzer` VARCHAR(1)   NOT NULL DEFAULT 'N',
  -- hash of the token in the login's local lock file (empty: no login)
  `LoginToken`      VARCHAR(64)  NOT NULL DEFAULT '',
  PRIMARY KEY (`Usernr`),
  UNIQUE KEY `ux_user_db_user` (`User`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Filter rules: Gruppe 1 fields (IDs 1 to 19 double as variable names),
-- 2 operators, 3 links, 4 rules (ID 90 + rule number; 91 to 94 are the
-- quick filters F1 to F4).
CREATE TABLE `filter` (
  `ID`          INT          NOT NULL,
  `Gruppe`      INT          NULL DEFAULT NULL,
  `Bezeichnung` VARCHAR(255) NULL DEFAULT NULL,
  `Wert`        VARCHAR(255) NULL DEFAULT NULL,
  `Art`         VARCHAR(1)   NULL DEFAULT NULL,
  `Beschreib`   VARCHAR(255) NULL DEFAULT NULL,
  PRIMARY KEY (`ID`),
  KEY `ix_filter_gruppe` (`Gruppe`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Printer per purpose (1 fax, 2 BHV1 forms).
CREATE TABLE `druckertable` (
  `Nr`          INT          NOT NULL,
  `Bezeichnung` VARCHAR(60)  NULL DEFAULT NULL,
  `Zweck`       VARCHAR(30)  NULL DEFAULT NULL,
  `intern`      INT          NULL DEFAULT NULL,
  PRIMARY KEY (`Nr`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Event log
-- ---------------------------------------------------------------------------

CREATE TABLE `logdaten` (
  `sort_id`    BIGINT       NOT NULL AUTO_INCREMENT,
  `art_id`     INT          NOT NULL DEFAULT 0,
  `datum`      DATETIME     NULL DEFAULT NULL,
  `aktions_id` INT          NULL DEFAULT NULL,
  `Block`      BIGINT       NULL DEFAULT 0,
  `Text1`      VARCHAR(255) NULL DEFAULT NULL,
  `Text2`      VARCHAR(255) NULL DEFAULT NULL,
  `Text3`      VARCHAR(255) NULL DEFAULT NULL,
  `Text4`      VARCHAR(255) NULL DEFAULT NULL,
  -- the user whose staged corrections an entry of kind 70 belongs to
  `Usernr`     INT          NULL DEFAULT NULL,
  PRIMARY KEY (`sort_id`),
  KEY `ix_logdaten_art_datum` (`art_id`, `datum`),
  KEY `ix_logdaten_datum` (`datum`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- ---------------------------------------------------------------------------
-- Key tables
-- ---------------------------------------------------------------------------

-- art_id 0/1: sample status texts (code = status digits followed by the
-- Status_fla digit); 10: log export file names by log kind; 100: texts of
-- log action codes.
CREATE TABLE `schl_texte` (
  `code`   INT          NOT NULL,
  `art_id` INT          NOT NULL,
  `text`   VARCHAR(100) NULL DEFAULT NULL,
  PRIMARY KEY (`art_id`, `code`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Status icons: art 1 farm icons by farm status, art 2 batch icons by
-- sample status (PNG images).
CREATE TABLE `schl_icon` (
  `art`    INT        NOT NULL,
  `status` INT        NOT NULL,
  `icon`   MEDIUMBLOB NULL,
  PRIMARY KEY (`art`, `status`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `schl_batchart` (
  `Nummer`   INT          NOT NULL,
  `Batchart` VARCHAR(15)  NULL DEFAULT NULL,
  PRIMARY KEY (`Nummer`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `schl_nachk` (
  `kurz`  VARCHAR(2)   NOT NULL,
  `lang`  VARCHAR(30)  NULL DEFAULT NULL,
  `lang2` VARCHAR(30)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `schl_bhv` (
  `kurz`  VARCHAR(1)   NOT NULL,
  `lang`  VARCHAR(30)  NULL DEFAULT NULL,
  `lang2` VARCHAR(30)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `schl_rb` (
  `kurz`  VARCHAR(1)   NOT NULL,
  `lang`  VARCHAR(30)  NULL DEFAULT NULL,
  `lang2` VARCHAR(30)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Sortierung is an ORDER BY fragment over work_anzeige_print columns.
CREATE TABLE `schl_tkenn` (
  `TKENN`      VARCHAR(1)   NOT NULL,
  `Sortierung` VARCHAR(50)  NULL DEFAULT NULL,
  `Kommentar`  VARCHAR(50)  NULL DEFAULT NULL,
  PRIMARY KEY (`TKENN`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `schl_prkz_adis` (
  `Nr`        VARCHAR(1)   NOT NULL,
  `Text`      VARCHAR(25)  NULL DEFAULT NULL,
  `mfr`       VARCHAR(1)   NULL DEFAULT NULL,
  `CodePrkz`  INT          NULL DEFAULT NULL,
  `SprungArt` INT          NULL DEFAULT NULL,
  PRIMARY KEY (`Nr`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `schl_untersuchungsart` (
  `Code`         INT          NOT NULL,
  `scanCode`     VARCHAR(4)   NULL DEFAULT NULL,
  `Beschreibung` VARCHAR(40)  NULL DEFAULT NULL,
  `qob`          VARCHAR(1)   NULL DEFAULT NULL,
  `aktiv`        VARCHAR(1)   NULL DEFAULT NULL,
  `nachkomma`    INT          NULL DEFAULT NULL,
  `AdisItem`     VARCHAR(6)   NULL DEFAULT NULL,
  PRIMARY KEY (`Code`),
  KEY `ix_untersuchungsart_scan` (`scanCode`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `methode` (
  `kurz` VARCHAR(1)   NOT NULL,
  `lang` VARCHAR(15)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `schema` (
  `kurz` VARCHAR(1)   NOT NULL,
  `lang` VARCHAR(40)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `intervall` (
  `kurz` VARCHAR(1)   NOT NULL,
  `lang` VARCHAR(15)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `frequenz` (
  `kurz` VARCHAR(1)   NOT NULL,
  `lang` VARCHAR(15)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Allowed distance in days between two test dates, per interval code.
CREATE TABLE `pruef_pmdat` (
  `msif` VARCHAR(1)   NOT NULL,
  `min`  INT          NULL DEFAULT NULL,
  `max`  INT          NULL DEFAULT NULL,
  PRIMARY KEY (`msif`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Key kinds of farm numbers (Schlüsselart: 1 BS, 2 BN, 5 EU).
CREATE TABLE `schlart` (
  `kurz` VARCHAR(1)   NOT NULL,
  `lang` VARCHAR(5)   NULL DEFAULT NULL,
  `test` VARCHAR(1)   NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `gemelk` (
  `kurz` VARCHAR(1)   NOT NULL,
  `Lang` VARCHAR(20)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `art_rueck` (
  `Kurz` VARCHAR(1)   NOT NULL,
  `Lang` VARCHAR(15)  NULL DEFAULT NULL,
  PRIMARY KEY (`Kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `wahrtabelle` (
  `text`     VARCHAR(1)  NOT NULL,
  `langtext` VARCHAR(4)  NULL DEFAULT NULL,
  PRIMARY KEY (`text`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `ausgabe` (
  `text`     VARCHAR(1)   NOT NULL,
  `LangText` VARCHAR(30)  NULL DEFAULT NULL,
  PRIMARY KEY (`text`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `anrede` (
  `nr`   VARCHAR(1)   NOT NULL,
  `Text` VARCHAR(20)  NULL DEFAULT NULL,
  PRIMARY KEY (`nr`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE `herkunft` (
  `kurz` VARCHAR(1)   NOT NULL,
  `lang` VARCHAR(15)  NULL DEFAULT NULL,
  PRIMARY KEY (`kurz`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Countries: ISO 3166-1 numeric code (three digits), alpha-2 code, German
-- name (the longest official short names need more than 40 characters).
CREATE TABLE `iso` (
  `code1` VARCHAR(3)   NOT NULL,
  `Code2` VARCHAR(2)   NULL DEFAULT NULL,
  `Lang`  VARCHAR(64)  NULL DEFAULT NULL,
  PRIMARY KEY (`code1`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Field dictionary of the interchange format.
CREATE TABLE `base_felder` (
  `DB_Feld`    VARCHAR(255) NULL DEFAULT NULL,
  `FeldAlias`  VARCHAR(15)  NULL DEFAULT NULL,
  `Typ`        VARCHAR(255) NULL DEFAULT NULL,
  `Dezimal`    INT          NULL DEFAULT NULL,
  `Laenge`     DOUBLE       NULL DEFAULT NULL,
  `Feldinhalt` VARCHAR(255) NULL DEFAULT NULL,
  KEY `ix_base_felder_alias` (`FeldAlias`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Analyser code -> work_msc column.
CREATE TABLE `base_mscin` (
  `CS83_ID`     VARCHAR(50)  NULL DEFAULT NULL,
  `FeldAlias`   VARCHAR(10)  NULL DEFAULT NULL,
  `Bezeichnung` VARCHAR(50)  NULL DEFAULT NULL,
  KEY `ix_base_mscin_alias` (`FeldAlias`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Import data dictionary.
CREATE TABLE `aded_ddeddi` (
  `ADRJAHR`    VARCHAR(4)   NULL DEFAULT NULL,
  `DDE`        VARCHAR(6)   NULL DEFAULT NULL,
  `DDI`        VARCHAR(6)   NULL DEFAULT NULL,
  `FeldAlias`  VARCHAR(15)  NULL DEFAULT NULL,
  `TableAlias` VARCHAR(10)  NULL DEFAULT NULL,
  KEY `ix_ddeddi_dde_ddi` (`DDE`, `DDI`),
  KEY `ix_ddeddi_jahr` (`ADRJAHR`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Export data dictionary; sql1/sql2 are SQL expressions that yield an
-- item's fixed-width text, so they get room beyond a hundred characters.
CREATE TABLE `aded_ddeddi_exp` (
  `DDE`       VARCHAR(6)    NULL DEFAULT NULL,
  `DDI`       VARCHAR(6)    NULL DEFAULT NULL,
  `sort_id`   INT           NULL DEFAULT NULL,
  `FeldAlias` VARCHAR(15)   NULL DEFAULT NULL,
  `laenge`    VARCHAR(3)    NULL DEFAULT NULL,
  `pflicht`   INT           NULL DEFAULT NULL,
  `sql1`      VARCHAR(1000) NULL DEFAULT NULL,
  `sql2`      VARCHAR(1000) NULL DEFAULT NULL,
  `bemerkung` VARCHAR(100)  NULL DEFAULT NULL,
  `test`      INT           NULL DEFAULT NULL,
  KEY `ix_ddeddi_exp_dde` (`DDE`, `sort_id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Export definition lines per entity key (appl_id 1).
CREATE TABLE `aded_ddeddi_header_exp` (
  `appl_id` INT      NOT NULL,
  `id`      INT      NOT NULL,
  `daten`   LONGTEXT NULL,
  PRIMARY KEY (`appl_id`, `id`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Bulk-load control: the load file (by name) whose load committed, with its
-- size and content hash, until the file is renamed to its numbered copy. A
-- file found again with the same content was loaded already.
CREATE TABLE `ladekontrolle` (
  `Datei`   VARCHAR(20)  NOT NULL,
  `Kennung` VARCHAR(64)  NOT NULL DEFAULT '',
  `Geladen` DATETIME     NULL DEFAULT NULL,
  PRIMARY KEY (`Datei`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Import journal: every input file an import has taken, by its name in
-- "\work", until it has left "\work" again (Stand: 0 moving in, 1 in "\work",
-- 2 being read, 3 read, 4 direct export, 5 held in "\work" for the operator).
-- Art: MKG, MSC, ADR (fixed-width addresses), ADA (ADIS addresses), STB. A killed import leaves its rows; the
-- next import finishes or takes back what they describe. Quelle holds the
-- source path as bytes; Pos1/Pos2 the sizes of the load files when the
-- reading of the file's group began.
SET SESSION sql_notes = 0;
DROP TABLE IF EXISTS `importdateien`;
SET SESSION sql_notes = @palvorin_sql_notes;
CREATE TABLE `importdateien` (
  `Datei`     VARCHAR(64)     NOT NULL,
  `Art`       VARCHAR(3)      NOT NULL DEFAULT '',
  `Quelle`    VARBINARY(2048) NOT NULL DEFAULT '',
  `Stand`     INT             NOT NULL DEFAULT 0,
  `Block`     BIGINT          NOT NULL DEFAULT 0,
  `ExportNr`  BIGINT          NOT NULL DEFAULT 0,
  `Pos1`      BIGINT          NOT NULL DEFAULT 0,
  `Pos2`      BIGINT          NOT NULL DEFAULT 0,
  `Geaendert` DATETIME        NULL DEFAULT NULL,
  PRIMARY KEY (`Datei`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Export runs: what a run has done, so that a run stopped at any moment is
-- finished by the next export or start-up. Zustand "bereit": lines, marks,
-- master data, index and print lines committed together with every file
-- written and synced under its temporary name; "verteilt": every file under
-- its final name; "fertig": the exported farms removed.
CREATE TABLE `export_lauf` (
  `ID`            BIGINT       NOT NULL AUTO_INCREMENT,
  `ExportNr`      BIGINT       NOT NULL,
  `Stempel`       VARCHAR(20)  NOT NULL DEFAULT '',
  `Zustand`       VARCHAR(12)  NOT NULL,
  `user_id`       INT          NULL DEFAULT NULL,
  `Beginn`        DATETIME     NULL DEFAULT NULL,
  `Ende`          DATETIME     NULL DEFAULT NULL,
  -- counts of the closing message: farms per file kind, buffer export files
  `Anzahl`        VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (`ID`),
  KEY `ix_export_lauf_zustand` (`Zustand`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The files of a run: Art "datei" is written under Temp and renamed to Ziel,
-- Art "puffer" is a buffer file (Ziel) deleted once the files are in place.
CREATE TABLE `export_datei` (
  `Lauf`  BIGINT        NOT NULL,
  `Nr`    INT           NOT NULL,
  `Art`   VARCHAR(10)   NOT NULL,
  `Temp`  VARCHAR(1000) NOT NULL DEFAULT '',
  `Ziel`  VARCHAR(1000) NOT NULL DEFAULT '',
  PRIMARY KEY (`Lauf`, `Nr`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- BHV1 data-file lines of one workstation's sample display (user_id), in
-- the order they were made (lfd); never shared with the export's work_export.
SET SESSION sql_notes = 0;
DROP TABLE IF EXISTS `work_export_bhv`;
SET SESSION sql_notes = @palvorin_sql_notes;
CREATE TABLE `work_export_bhv` (
  `lfd`        BIGINT       NOT NULL AUTO_INCREMENT,
  `user_id`    INT          NOT NULL,
  `sort_block` BIGINT       NULL DEFAULT NULL,
  `sort_bs_ae` VARCHAR(17)  NULL DEFAULT NULL,
  `prd_child`  VARCHAR(10)  NULL DEFAULT NULL,
  `bs_child`   VARCHAR(22)  NULL DEFAULT NULL,
  `sort_oma`   VARCHAR(15)  NULL DEFAULT NULL,
  `daten`      LONGTEXT     NULL,
  PRIMARY KEY (`lfd`),
  KEY `ix_export_bhv_user` (`user_id`, `lfd`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
