// The page's own few words (the turn-your-phone hint, the web view's close button, the notices
// of a failed start) come from the app's language tables: stage.mjs puts their `page_` entries
// into index.html, by the tables' full names. The app says which language it chose; until it
// has, a notice shows every language's words, and the hint only its picture.
const KEYS = { turn: 'page_turn', close: 'page_close', failed: 'page_failed', noWasm: 'page_no_wasm' };

export class PageWords {
  /** @param {Record<string, Record<string, string>>} tables the `page_` entries by full name */
  constructor(tables) {
    this.tables = tables;
    this.language = null;
  }

  // The tables as stage.mjs wrote them into the page (none in an unstaged page).
  static fromPage(doc = document) {
    try {
      return new PageWords(JSON.parse(doc.getElementById('page-words')?.textContent || '{}'));
    } catch {
      return new PageWords({});
    }
  }

  choose(language) {
    this.language = language;
  }

  /** @param {keyof KEYS} name */
  word(name) {
    return this.tables[this.language]?.[KEYS[name]] ?? '';
  }

  // The chosen language's words, or every language's, one a line, while none is chosen.
  notice(name) {
    if (this.language !== null) return this.word(name);
    const all = Object.values(this.tables).map((table) => table[KEYS[name]] ?? '');
    return [...new Set(all.filter(Boolean))].join('\n');
  }

  // A notice with what went wrong: after the words, or below every language's.
  failure(name, detail) {
    return this.language !== null ? `${this.word(name)}: ${detail}` : `${this.notice(name)}\n${detail}`;
  }
}

export const PAGE_WORD_KEYS = Object.values(KEYS);
