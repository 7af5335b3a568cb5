// The resource database: its schema and the writer that fills it. The program reads these tables
// with "SELECT *" and maps columns by position, so the column order is part of the contract.
import Database from "better-sqlite3";

/** The user-schema version the program migrates to when it opens this database. */
export const USER_SCHEMA_VERSION = 4;

// STRICT tables refuse a value of the wrong type; NOT NULL everywhere, since the program fails a
// read on NULL.
export const SCHEMA = `
CREATE TABLE Law (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  abbr TEXT NOT NULL,
  published TEXT NOT NULL,
  footnote TEXT NOT NULL
) STRICT;
CREATE UNIQUE INDEX LawByAbbr ON Law (abbr);

CREATE TABLE Subdivision (
  id INTEGER PRIMARY KEY,
  description TEXT NOT NULL,
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  footnotes TEXT NOT NULL,
  law INTEGER NOT NULL REFERENCES Law (id),
  parent INTEGER NOT NULL
) STRICT;
CREATE INDEX SubdivisionByLaw ON Subdivision (law);

CREATE TABLE Collection (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
) STRICT;

CREATE TABLE LawCollection (
  law INTEGER NOT NULL REFERENCES Law (id),
  collection INTEGER NOT NULL REFERENCES Collection (id),
  PRIMARY KEY (law, collection)
) STRICT, WITHOUT ROWID;
CREATE INDEX LawCollectionByCollection ON LawCollection (collection);

CREATE TABLE Location (
  periodical TEXT NOT NULL,
  cite TEXT NOT NULL,
  law INTEGER NOT NULL REFERENCES Law (id)
) STRICT;
CREATE INDEX LocationByLaw ON Location (law);

CREATE TABLE SubdivisionSearchIndex (
  law INTEGER PRIMARY KEY REFERENCES Law (id),
  json_data TEXT NOT NULL
) STRICT;

CREATE TABLE DatabaseDependency (
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  depends_on TEXT NOT NULL,
  version INTEGER NOT NULL
) STRICT;
`;

export interface LawRow {
  id: number;
  title: string;
  abbr: string;
  published: string;
  footnote: string;
}

export interface SubdivisionRow {
  id: number;
  description: string;
  title: string;
  content: string;
  footnotes: string;
  law: number;
  parent: number;
}

/** Writes one resource database at `file`, which must not exist yet. */
export class ResourceDatabaseWriter {
  private readonly db: Database.Database;
  private readonly insertLaw: Database.Statement;
  private readonly insertSubdivision: Database.Statement;
  private readonly insertLocation: Database.Statement;
  private readonly insertIndex: Database.Statement;
  private readonly insertCollection: Database.Statement;
  private readonly insertLawCollection: Database.Statement;

  constructor(file: string) {
    this.db = new Database(file);
    // A half-written file is deleted, never used: no journal needed.
    this.db.pragma("journal_mode = OFF");
    this.db.pragma("synchronous = OFF");
    this.db.exec(SCHEMA);
    this.db
      .prepare("INSERT INTO DatabaseDependency VALUES (?, ?, ?, ?)")
      .run("default", "Schema der Benutzerdatenbank", "user", USER_SCHEMA_VERSION);
    this.insertLaw = this.db.prepare("INSERT INTO Law VALUES (@id, @title, @abbr, @published, @footnote)");
    this.insertSubdivision = this.db.prepare(
      "INSERT INTO Subdivision VALUES (@id, @description, @title, @content, @footnotes, @law, @parent)",
    );
    this.insertLocation = this.db.prepare("INSERT INTO Location VALUES (?, ?, ?)");
    this.insertIndex = this.db.prepare("INSERT INTO SubdivisionSearchIndex VALUES (?, ?)");
    this.insertCollection = this.db.prepare("INSERT INTO Collection VALUES (?, ?)");
    this.insertLawCollection = this.db.prepare("INSERT INTO LawCollection VALUES (?, ?)");
    this.db.exec("BEGIN");
  }

  addLaw(
    law: LawRow,
    locations: { periodical: string; cite: string }[],
    subdivisions: SubdivisionRow[],
    indexJson: string,
  ): void {
    this.insertLaw.run(law);
    for (const l of locations) this.insertLocation.run(l.periodical, l.cite, law.id);
    for (const s of subdivisions) this.insertSubdivision.run(s);
    this.insertIndex.run(law.id, indexJson);
  }

  addCollection(id: number, name: string, lawIds: number[]): void {
    this.insertCollection.run(id, name);
    for (const law of lawIds) this.insertLawCollection.run(law, id);
  }

  /** Commits and closes; the file is complete afterwards. */
  finish(): void {
    this.db.exec("COMMIT");
    this.db.exec("ANALYZE");
    this.db.close();
  }

  /** Closes without committing; the caller removes the file. */
  abandon(): void {
    if (this.db.open) this.db.close();
  }
}
