// The one kind of failure the builder reports: what went wrong, in which input file and line.

export class BuildError extends Error {
  readonly file: string;
  readonly line: number | undefined;
  readonly detail: string;

  constructor(file: string, detail: string, line?: number) {
    super(line === undefined ? `${file}: ${detail}` : `${file}:${line}: ${detail}`);
    this.name = "BuildError";
    this.file = file;
    this.line = line;
    this.detail = detail;
  }
}
