/** The help panel's fixed rows: they name the default keys. */
export const shortcutRows = [
  { key: 'K', description: 'Suche', shortcut: 'SecondaryNavSearchFocus' },
  { key: 'I', description: 'Zeige Inhaltsverzeichnis', shortcut: 'TableOfContentsFocus' },
  { key: 'N', description: 'Öffne Navigation', shortcut: 'NavigationSidebarNavFocus' },
  { key: 'B', description: 'Seite Zurück', shortcut: 'SecondaryNavBack' },
  { key: 'H', description: 'Hilfe öffnen', shortcut: 'HelpSectionFocus' },
  { key: 'G', description: 'Datenbanksuche', shortcut: 'NavigationSidebarSearchFocus' },
] as const
