import { check, UpdateError, type Update, type UpdateFailureKind } from '@/shell/updater'
import { reportHandled } from '@/plugins/crashReporting'
import { headStart } from '@/utils/headStart'
import { updateCheckTimeoutMs } from '@/utils/buildSettings'

/** The native check gives up after this long, so no request hangs for the rest of the run. */
export const CHECK_TIMEOUT_MS = updateCheckTimeoutMs
/** The start page waits this long for the first check; a slower answer still arrives later. */
export const SETUP_WAIT_MS = 3_000

/** What a check found: an update, none, why it could not tell, or that this build has no update service. */
export type CheckOutcome = { update: Update | null; failure: UpdateError | null; service: boolean }

/** Asks for an update; a failed check is logged and reported, and says why. */
export async function checkForUpdate(): Promise<CheckOutcome> {
  try {
    return { update: await check({ timeout: CHECK_TIMEOUT_MS }), failure: null, service: true }
  } catch (error) {
    const failure = asUpdateError(error)
    // A build without an update address asked nobody: nothing failed.
    if (failure.kind === 'no-service') return { update: null, failure: null, service: false }
    console.error(error)
    reportHandled(error)
    return { update: null, failure, service: true }
  }
}

/** The check the start page shows first; it needs no core, so it may begin while the core starts. */
export const firstCheck = headStart(checkForUpdate)

/** Resolves when `work` ends or after `ms`, whichever comes first; `work` itself runs on. */
export function waitAtMost(work: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms)
    void work.finally(() => {
      clearTimeout(timer)
      resolve()
    })
  })
}

export function asUpdateError(error: unknown): UpdateError {
  if (error instanceof UpdateError) return error
  if (error instanceof Error) return new UpdateError('unknown', error.message)
  return new UpdateError('unknown', typeof error === 'string' && error !== '' ? error : 'unbekannter Fehler')
}

const REASONS: Record<UpdateFailureKind, string> = {
  config: 'Die Update-Einstellungen dieser Version sind unvollständig.',
  insecure: 'Die Update-Adresse ist nicht sicher (kein https).',
  unreachable: 'Der Update-Server ist nicht erreichbar. Bitte prüfen Sie die Internetverbindung.',
  tls: 'Das Zertifikat des Update-Servers konnte nicht bestätigt werden.',
  timeout: 'Der Update-Server hat nicht rechtzeitig geantwortet.',
  network: 'Die Verbindung zum Update-Server ist abgebrochen.',
  'http-status': 'Der Update-Server hat die Anfrage mit einem Fehler beantwortet.',
  'invalid-manifest': 'Die Antwort des Update-Servers ist keine gültige Versionsbeschreibung.',
  'no-platform': 'Für dieses System wird kein Update angeboten.',
  'too-large': 'Das Update-Paket ist größer als erlaubt.',
  signature: 'Die Signatur des Update-Pakets ist ungültig. Das Update wurde nicht installiert.',
  install: 'Das Update konnte nicht gespeichert werden (Speicherplatz oder Zugriffsrechte).',
  'system-managed': 'Diese Installation wird über die Paketverwaltung des Systems aktualisiert.',
  'not-writable': 'Diese Installation gehört zu keinem Paket der Paketverwaltung, und Ihr Benutzerkonto darf die Programmdatei nicht ersetzen. Installieren kann das Update, wer die Rechte an dieser Installation hat, etwa die Systemverwaltung.',
  'no-service': 'Diese Version wurde ohne Update-Dienst gebaut und sucht nicht nach Updates.',
  busy: 'Es wird bereits ein Update geladen.',
  stale: 'Dieses Update wird nicht mehr angeboten. Bitte suchen Sie erneut nach Updates.',
  unknown: 'Unbekannter Fehler.',
}

/** The reason of a failure in German, and the native side's technical text to go beside it. */
export function failureReason(error: unknown): { reason: string; detail: string } {
  const failure = asUpdateError(error)
  return { reason: reasonOf(failure.kind), detail: failure.message }
}

/** What a kind of failure, or of refusal, means for the user, in German. */
export function reasonOf(kind: UpdateFailureKind): string {
  return REASONS[kind] ?? REASONS.unknown
}
