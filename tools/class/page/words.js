// The instructor page's words in the app's three languages, with the app's own terms where the
// app has the same thing to say (the result screen's figure names, Pass and Fail, the units):
// APP_TERMS names the app's language-table entry each of those copies, and the page's tests hold
// them equal. A pattern's {} takes a figure.
//
// The language is chosen as the app chooses its own: the browser's first language, with the
// script of Chinese added from the region where the browser gives only that (Traditional for
// Taiwan, Hong Kong and Macao), matched against the three tables; ?locale= gives the tag
// instead, taken as it is; the page's switch overrides both and is kept.

export const LANGUAGES = /** @type {const} */ (['en', 'zh-Hant', 'zh-Hans']);
/** @typedef {(typeof LANGUAGES)[number]} Language */

/** Each language's name in itself, for the switch. */
export const LANGUAGE_NAMES = { en: 'English', 'zh-Hant': '繁體中文', 'zh-Hans': '简体中文' };

const en = {
  title: 'CPR class',
  classCode: 'Class code',
  phonesJoin: 'Phones join at',
  scanHint: 'Scan with the phone’s camera to join',
  qrAlt: 'QR code of the phones’ address',
  language: 'Language',
  connecting: 'Connecting…',
  connected: 'Connected',
  retrying: 'Connection lost: trying again in {} s',
  retryingNow: 'Connection lost: trying again…',
  wrongKey:
    'The relay did not accept this page’s instructor key. Open the instructor’s address that the relay printed.',
  noKey:
    'This page needs the instructor’s address that the relay prints when it starts (it ends in #key=…). Open that address.',
  tryAgain: 'Try again',
  trainees: 'Trainees',
  noTrainees: 'No trainee has joined yet: phones join by scanning the QR code.',
  trainee: 'Trainee {}',
  namePlaceholder: 'Name',
  nameLabel: 'Name of trainee {}',
  ready: 'Ready',
  measuring: 'Measuring',
  result: 'Result',
  away: 'In the app',
  left: 'Left',
  rate: 'Rate',
  depth: 'Depth',
  recoil: 'Recoil',
  recoilFull: 'Full',
  recoilIncomplete: 'Not full',
  pause: 'Pause',
  elapsed: 'Time',
  resultsCount: '{} results',
  oneResult: '1 result',
  results: 'Results',
  noResults: 'No results yet: a trainee’s result appears here when their result screen shows.',
  earlier:
    '{} earlier results were sent before this page opened and are not listed here; the class’s results file on the instructor’s computer holds every result.',
  exportCsv: 'Export CSV',
  colTrainee: 'Trainee',
  colName: 'Name',
  colTime: 'Time',
  colDuration: 'Duration',
  colRate: 'Compression rate',
  colPause: 'Time without compressions',
  colRecoil: 'Correct recoil',
  colDepth: 'Correct depth',
  colMeanDepth: 'Mean depth',
  colVerdict: 'Verdict',
  pass: 'Pass',
  fail: 'Fail',
  perMinute: '{} /min',
  cm: '{} cm',
  seconds: '{} s',
  unitPerMinute: '/min',
  unitCm: 'cm',
  unitSecond: 's',
  shortRate: 'Rate',
  shortPause: 'Pauses',
  shortRecoil: 'Recoil',
  shortDepth: 'Depth',
  shortMean: 'Mean',
  showQr: 'Show the QR code large',
  close: 'Close',
};

/** @typedef {keyof typeof en} Word */

/** @type {Record<Language, Record<Word, string>>} */
export const WORDS = {
  en,
  'zh-Hant': {
    title: 'CPR 課堂',
    classCode: '課堂代碼',
    phonesJoin: '手機加入網址',
    scanHint: '用手機相機掃描即可加入',
    qrAlt: '手機加入網址的 QR 碼',
    language: '語言',
    connecting: '連線中…',
    connected: '已連線',
    retrying: '連線中斷：{} 秒後重試',
    retryingNow: '連線中斷：正在重試…',
    wrongKey: '中繼伺服器不接受本頁的導師密鑰。請打開中繼伺服器列出的導師網址。',
    noKey: '本頁需要中繼伺服器啟動時列出的導師網址（以 #key=… 結尾）。請打開該網址。',
    tryAgain: '重試',
    trainees: '學員',
    noTrainees: '尚未有學員加入：手機掃描 QR 碼即可加入。',
    trainee: '學員 {}',
    namePlaceholder: '姓名',
    nameLabel: '學員 {} 的姓名',
    ready: '準備',
    measuring: '測量中',
    result: '結果',
    away: '在其他頁面',
    left: '已離開',
    rate: '頻率',
    depth: '深度',
    recoil: '回彈',
    recoilFull: '完全',
    recoilIncomplete: '不完全',
    pause: '暫停',
    elapsed: '時間',
    resultsCount: '{} 個結果',
    oneResult: '1 個結果',
    results: '結果',
    noResults: '尚未有結果：學員的結果畫面出現時，結果便會列在這裡。',
    earlier: '另有 {} 個較早的結果在本頁打開前已送出，未列在這裡；導師電腦上的課堂結果檔案保存所有結果。',
    exportCsv: '匯出 CSV',
    colTrainee: '學員',
    colName: '姓名',
    colTime: '時間',
    colDuration: '時長',
    colRate: '按壓頻率',
    colPause: '無按壓時間',
    colRecoil: '正確回彈',
    colDepth: '正確深度',
    colMeanDepth: '平均深度',
    colVerdict: '評定',
    pass: '合格',
    fail: '不合格',
    perMinute: '{} 次/分',
    cm: '{} 厘米',
    seconds: '{} 秒',
    unitPerMinute: '次/分',
    unitCm: '厘米',
    unitSecond: '秒',
    shortRate: '頻率',
    shortPause: '無按壓',
    shortRecoil: '回彈',
    shortDepth: '深度',
    shortMean: '平均',
    showQr: '放大顯示 QR 碼',
    close: '關閉',
  },
  'zh-Hans': {
    title: 'CPR 课堂',
    classCode: '课堂代码',
    phonesJoin: '手机加入网址',
    scanHint: '用手机相机扫描即可加入',
    qrAlt: '手机加入网址的二维码',
    language: '语言',
    connecting: '连接中…',
    connected: '已连接',
    retrying: '连接中断：{} 秒后重试',
    retryingNow: '连接中断：正在重试…',
    wrongKey: '中继服务器不接受本页的导师密钥。请打开中继服务器列出的导师网址。',
    noKey: '本页需要中继服务器启动时列出的导师网址（以 #key=… 结尾）。请打开该网址。',
    tryAgain: '重试',
    trainees: '学员',
    noTrainees: '尚未有学员加入：手机扫描二维码即可加入。',
    trainee: '学员 {}',
    namePlaceholder: '姓名',
    nameLabel: '学员 {} 的姓名',
    ready: '准备',
    measuring: '测量中',
    result: '结果',
    away: '在其他页面',
    left: '已离开',
    rate: '频率',
    depth: '深度',
    recoil: '回弹',
    recoilFull: '完全',
    recoilIncomplete: '不完全',
    pause: '暂停',
    elapsed: '时间',
    resultsCount: '{} 个结果',
    oneResult: '1 个结果',
    results: '结果',
    noResults: '尚未有结果：学员的结果画面出现时，结果便会列在这里。',
    earlier: '另有 {} 个较早的结果在本页打开前已发送，未列在这里；导师电脑上的课堂结果文件保存所有结果。',
    exportCsv: '导出 CSV',
    colTrainee: '学员',
    colName: '姓名',
    colTime: '时间',
    colDuration: '时长',
    colRate: '按压频率',
    colPause: '无按压时间',
    colRecoil: '正确回弹',
    colDepth: '正确深度',
    colMeanDepth: '平均深度',
    colVerdict: '评定',
    pass: '合格',
    fail: '不合格',
    perMinute: '{} 次/分',
    cm: '{} 厘米',
    seconds: '{} 秒',
    unitPerMinute: '次/分',
    unitCm: '厘米',
    unitSecond: '秒',
    shortRate: '频率',
    shortPause: '无按压',
    shortRecoil: '回弹',
    shortDepth: '深度',
    shortMean: '平均',
    showQr: '放大显示二维码',
    close: '关闭',
  },
};

/**
 * The page's words that are the app's: the entry of the app's language tables each one equals
 * (a pattern's {} as the table writes it).
 * @type {Partial<Record<Word, string>>}
 */
export const APP_TERMS = {
  colRate: 'cpr_result_detail_rate',
  colPause: 'cpr_result_detail_fraction',
  colRecoil: 'cpr_result_detail_recoil',
  colDepth: 'cpr_result_detail_depth',
  pass: 'cpr_result_pass',
  fail: 'cpr_result_fail',
  pause: 'cpr_coach_pause',
  perMinute: 'cpr_result_rate_value',
  unitPerMinute: 'cpr_coach_rate_unit',
  unitCm: 'cpr_coach_depth_unit',
  unitSecond: 'cpr_second',
};

/**
 * A pattern with its {} filled in, in order.
 * @param {string} pattern
 * @param {...(string | number)} values
 */
export function fill(pattern, ...values) {
  let i = 0;
  return pattern.replace(/\{\}/g, () => String(values[i++] ?? ''));
}

/** @param {string} tag */
const subtags = (tag) => tag.split(/[-_]/).filter(Boolean);

/**
 * The device's language tag from the browser's languages: the first, with the script of
 * Chinese added from the region where only that is given. Nothing given: "en-US".
 * @param {readonly string[]} browserLanguages
 */
export function deviceLanguageTag(browserLanguages) {
  const parts = subtags(String(browserLanguages[0] ?? '').replace(/\s/g, ''));
  if (!parts.length) return 'en-US';
  parts[0] = parts[0].toLowerCase();
  if (parts[0] === 'zh' && !(parts.length > 1 && parts[1].length === 4)) {
    const region = parts.length > 1 ? parts[1].toUpperCase() : '';
    parts.splice(1, 0, ['TW', 'HK', 'MO'].includes(region) ? 'Hant' : 'Hans');
  }
  return parts.join('-');
}

/**
 * The language of the three whose name matches the tag best: the first of the tag's language
 * whose subtags are all in the tag, else the one sharing most of them; English when none
 * shares the tag's language.
 * @param {string} tag
 * @returns {Language}
 */
export function languageFor(tag) {
  const parts = subtags(tag).map((p) => p.toLowerCase());
  /** @type {Language} */
  let best = LANGUAGES[0];
  let bestScore = 0;
  for (const language of LANGUAGES) {
    const [name, ...tags] = subtags(language).map((p) => p.toLowerCase());
    if (name !== parts[0]) continue;
    let score = 1;
    let full = true;
    for (const part of parts.slice(1)) {
      if (tags.includes(part)) ++score;
      else full = false;
    }
    if (full) return language;
    if (score > bestScore) {
      best = language;
      bestScore = score;
    }
  }
  return best;
}

/**
 * @param {unknown} value
 * @returns {value is Language}
 */
export const isLanguage = (value) =>
  typeof value === 'string' && /** @type {readonly string[]} */ (LANGUAGES).includes(value);
