<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="kk" sourcelanguage="ru">
<context>
    <name>AboutPage</name>
    <message>
        <source>О приложении</source>
        <translation>Бағдарлама туралы</translation>
    </message>
    <message>
        <source>Версия конфигуратора</source>
        <translation>Конфигуратор нұсқасы</translation>
    </message>
    <message>
        <source>Нет данных</source>
        <translation>Деректер жоқ</translation>
    </message>
    <message>
        <source>Версия кассового ядра</source>
        <translation>Касса ядросының нұсқасы</translation>
    </message>
    <message>
        <source>Отсутствует подключение</source>
        <translation>Қосылым жоқ</translation>
    </message>
    <message>
        <source>Производитель</source>
        <translation>Өндіруші</translation>
    </message>
    <message>
        <source>ТОО «Зимваро Софт»</source>
        <translation>«Зимваро Софт» ЖШС</translation>
    </message>
    <message>
        <source>БИН</source>
        <translation>БСН</translation>
    </message>
</context>
<context>
    <name>AddCashBoxDialog</name>
    <message>
        <source>Добавить существующую кассу</source>
        <translation>Бар кассаны қосу</translation>
    </message>
    <message>
        <source>Cервер ОФД</source>
        <translation>ФДО сервері</translation>
    </message>
    <message>
        <source>Выбрать ОФД</source>
        <translation>ФДО таңдау</translation>
    </message>
    <message>
        <source>Системный идентификатор (ID)</source>
        <translation>Жүйелік сәйкестендіргіш (ID)</translation>
    </message>
    <message>
        <source>Добавить кассу</source>
        <translation>Касса қосу</translation>
    </message>
    <message>
        <source>Выберите оператора фискальных данных (ОФД), с которым будет работать касса</source>
        <translation>Касса жұмыс істейтін фискалдық деректер операторын (ФДО) таңдаңыз</translation>
    </message>
    <message>
        <source>Введите уникальный системный идентификатор кассы. Этот идентификатор используется для связи с ОФД </source>
        <translation>Кассаның бірегей жүйелік сәйкестендіргішін енгізіңіз. Бұл сәйкестендіргіш ФДО-мен байланыс үшін пайдаланылады </translation>
    </message>
    <message>
        <source>Произошла ошибка при подготовке данных ККМ: %s</source>
        <translation>БКМ деректерін дайындау кезінде қате орын алды: %s</translation>
    </message>
    <message>
        <source>не выбран ОФД</source>
        <translation>ФДО таңдалмаған</translation>
    </message>
</context>
<context>
    <name>AddOperatorDialog</name>
    <message>
        <source>Добавить оператора ККМ</source>
        <translation>БКМ операторын қосу</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Қосу</translation>
    </message>
    <message>
        <source>Роль оператора</source>
        <translation>Оператор рөлі</translation>
    </message>
    <message>
        <source>Выберите роль оператора кассы, определяющую его доступ и полномочия</source>
        <translation>Касса операторының қолжетімділігі мен өкілеттіктерін айқындайтын рөлін таңдаңыз</translation>
    </message>
    <message>
        <source>Код оператора</source>
        <translation>Оператор коды</translation>
    </message>
    <message>
        <source>Введите уникальный код оператора, который используется для его идентификации в системе</source>
        <translation>Оператордың жүйеде сәйкестендірілуі үшін пайдаланылатын бірегей кодын енгізіңіз</translation>
    </message>
    <message>
        <source>ПИН-код</source>
        <translation>ПИН-код</translation>
    </message>
    <message>
        <source>Введите ПИН-код для подтверждения выполнения текущей операции</source>
        <translation>Ағымдағы операцияның орындалуын растау үшін ПИН-кодты енгізіңіз</translation>
    </message>
</context>
<context>
    <name>CashBoxNotice</name>
    <message>
        <source>Смена открыта %1 ч %2 мин</source>
        <translation>Ауысым ашық: %1 сағ %2 мин</translation>
    </message>
    <message>
        <source>Смена открыта %1 ч</source>
        <translation>Ауысым ашық: %1 сағ</translation>
    </message>
    <message>
        <source>Смена открыта более %1 ч — закройте смену</source>
        <translation>Ауысым %1 сағаттан артық ашық — ауысымды жабыңыз</translation>
    </message>
    <message>
        <source>Автономно %1 ч</source>
        <translation>Автономды режимде: %1 сағ</translation>
    </message>
    <message>
        <source>Автономно более %1 ч — восстановите связь с ОФД</source>
        <translation>Автономды режимде %1 сағаттан артық — ФДО-мен байланысты қалпына келтіріңіз</translation>
    </message>
    <message>
        <source>Закрыть смену</source>
        <translation>Ауысымды жабу</translation>
    </message>
</context>
<context>
    <name>CashBoxPage</name>
    <message>
        <source>Кассы</source>
        <translation>Кассалар</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Баптаулар</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Қосу</translation>
    </message>
    <message>
        <source>Здесь вы увидите список касс.
Чтобы добавить кассу, нажмите
на кнопку «Добавить»</source>
        <translation>Мұнда кассалар тізімі көрсетіледі.
Касса қосу үшін
«Қосу» түймесін басыңыз</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Іздеу</translation>
    </message>
    <message>
        <source>Ничего не найдено</source>
        <translation>Ештеңе табылмады</translation>
    </message>
    <message>
        <source>Статус смены</source>
        <translation>Ауысым күйі</translation>
    </message>
    <message>
        <source>Нет данных</source>
        <translation>Деректер жоқ</translation>
    </message>
    <message>
        <source>Номер смены</source>
        <translation>Ауысым нөмірі</translation>
    </message>
    <message>
        <source> №: Нет данных</source>
        <translation> №: Деректер жоқ</translation>
    </message>
    <message>
        <source>Наличные</source>
        <translation>Қолма-қол ақша</translation>
    </message>
    <message>
        <source>Выручка</source>
        <translation>Түсім</translation>
    </message>
    <message>
        <source>Необнуляемая сумма</source>
        <translation>Нөлденбейтін сома</translation>
    </message>
    <message>
        <source>Покупка</source>
        <translation>Сатып алу</translation>
    </message>
    <message>
        <source>Возврат покупки</source>
        <translation>Сатып алуды қайтару</translation>
    </message>
    <message>
        <source>Продажа</source>
        <translation>Сату</translation>
    </message>
    <message>
        <source>Возврат продажи</source>
        <translation>Сатуды қайтару</translation>
    </message>
    <message>
        <source>Необнуляемая сумма на начало смены</source>
        <translation>Ауысым басындағы нөлденбейтін сома</translation>
    </message>
    <message>
        <source>Данные кассы</source>
        <translation>Касса деректері</translation>
    </message>
    <message>
        <source>ЗНМ</source>
        <translation>Зауыттық нөмірі</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Көшіру</translation>
    </message>
    <message>
        <source>Год выпуска</source>
        <translation>Шығарылған жылы</translation>
    </message>
    <message>
        <source>Оператор ОФД</source>
        <translation>ФДО</translation>
    </message>
    <message>
        <source>Системный идентификатор (ID)</source>
        <translation>Жүйелік сәйкестендіргіш (ID)</translation>
    </message>
    <message>
        <source>РНМ</source>
        <translation>Тіркеу нөмірі</translation>
    </message>
    <message>
        <source>Торговая точка</source>
        <translation>Сауда нүктесі</translation>
    </message>
    <message>
        <source>Наименование</source>
        <translation>Атауы</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Мекенжайы</translation>
    </message>
    <message>
        <source>Организация</source>
        <translation>Ұйым</translation>
    </message>
    <message>
        <source>ИИН/БИН</source>
        <translation>ЖСН/БСН</translation>
    </message>
    <message>
        <source>Удалить кассу</source>
        <translation>Кассаны жою</translation>
    </message>
    <message>
        <source>Печать чеков</source>
        <translation>Чектерді басып шығару</translation>
    </message>
    <message>
        <source>Принтер чеков</source>
        <translation>Чек принтері</translation>
    </message>
    <message>
        <source>Выберите принтер чеков</source>
        <translation>Чек принтерін таңдаңыз</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сақтау</translation>
    </message>
    <message>
        <source>Сохранено</source>
        <translation>Сақталды</translation>
    </message>
    <message>
        <source>Настройки кассы успешно сохранены</source>
        <translation>Касса баптаулары сәтті сақталды</translation>
    </message>
    <message>
        <source>Вы действительно хотите удалить данную кассу из списка касс?</source>
        <translation>Осы кассаны кассалар тізімінен шынымен жойғыңыз келе ме?</translation>
    </message>
    <message>
        <source>Создать новую кассу</source>
        <translation>Жаңа касса құру</translation>
    </message>
    <message>
        <source>Закрыта</source>
        <translation>Жабық</translation>
    </message>
    <message>
        <source>Открыта</source>
        <translation>Ашық</translation>
    </message>
    <message>
        <source>Добавить существующую кассу</source>
        <translation>Бар кассаны қосу</translation>
    </message>
</context>
<context>
    <name>CashBoxSettingsEditor</name>
    <message>
        <source>Токен</source>
        <translation>Токен</translation>
    </message>
    <message>
        <source>Наименование (необязательно)</source>
        <translation>Атауы (міндетті емес)</translation>
    </message>
    <message>
        <source>Придумайте наименование кассы</source>
        <translation>Кассаға атау беріңіз</translation>
    </message>
    <message>
        <source>Прочее</source>
        <translation>Басқа</translation>
    </message>
    <message>
        <source>Использовать программный VPN</source>
        <translation>Бағдарламалық VPN пайдалану</translation>
    </message>
    <message>
        <source>Автоматическое изъятие</source>
        <translation>Автоматты түрде алу</translation>
    </message>
    <message>
        <source>Сведение об НДС</source>
        <translation>ҚҚС туралы мәлімет</translation>
    </message>
    <message>
        <source>Настройка НДС</source>
        <translation>ҚҚС баптауы</translation>
    </message>
    <message>
        <source>Серия НДС</source>
        <translation>ҚҚС сериясы</translation>
    </message>
    <message>
        <source>Номер НДС</source>
        <translation>ҚҚС нөмірі</translation>
    </message>
    <message>
        <source>Настройки рекламы</source>
        <translation>Жарнама баптаулары</translation>
    </message>
    <message>
        <source>Рекламный текст (необязательно)</source>
        <translation>Жарнама мәтіні (міндетті емес)</translation>
    </message>
    <message>
        <source>Рекламный текст отображаемый на чеках</source>
        <translation>Чектерде көрсетілетін жарнама мәтіні</translation>
    </message>
    <message>
        <source>Укажите токен, необходимый для аутентификации кассы в системе. Получите его у вашего оператора фискальных данных</source>
        <translation>Кассаның жүйеде аутентификациялануы үшін қажет токенді көрсетіңіз. Оны фискалдық деректер операторыңыздан алыңыз</translation>
    </message>
    <message>
        <source>Касса </source>
        <translation>Касса </translation>
    </message>
</context>
<context>
    <name>CommandRoad</name>
    <message>
        <source>Запрос не отправлен: данные содержат недопустимое число.</source>
        <translation>Сұрау жіберілмеді: деректерде жарамсыз сан бар.</translation>
    </message>
    <message>
        <source>Запрос не отправлен: данные запроса повреждены.</source>
        <translation>Сұрау жіберілмеді: сұрау деректері бүлінген.</translation>
    </message>
    <message>
        <source>Ошибка соединения</source>
        <translation>Байланыс қатесі</translation>
    </message>
    <message>
        <source>Не удается установить соединение с сервером</source>
        <translation>Сервермен байланыс орнату мүмкін емес</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Қате</translation>
    </message>
    <message>
        <source>Сервер прислал ответ, который не удалось прочитать.</source>
        <translation>Сервер оқу мүмкін болмаған жауап жіберді.</translation>
    </message>
    <message>
        <source>Операция выполняется</source>
        <translation>Операция орындалуда</translation>
    </message>
    <message>
        <source>Предыдущая операция этой страницы ещё не получила ответ. Дождитесь его и повторите.</source>
        <translation>Осы беттің алдыңғы операциясына әлі жауап келген жоқ. Жауапты күтіп, қайталаңыз.</translation>
    </message>
</context>
<context>
    <name>ConnectionPage</name>
    <message>
        <source>Подключение</source>
        <translation>Қосылу</translation>
    </message>
    <message>
        <source>Параметры подключения</source>
        <translation>Қосылу параметрлері</translation>
    </message>
    <message>
        <source>ПИН-код</source>
        <translation>ПИН-код</translation>
    </message>
    <message>
        <source>Подключиться</source>
        <translation>Қосылу</translation>
    </message>
    <message>
        <source>Укажите IP - адрес и шлюз сервера, к которому будет подключена система</source>
        <translation>Жүйе қосылатын сервердің IP-мекенжайы мен шлюзін көрсетіңіз</translation>
    </message>
    <message>
        <source>Введите ПИН-код для подтверждения выполнения текущей операции.</source>
        <translation>Ағымдағы операцияның орындалуын растау үшін ПИН-кодты енгізіңіз.</translation>
    </message>
    <message>
        <source> По умолчанию %s</source>
        <translation> Әдепкі бойынша: %s</translation>
    </message>
    <message>
        <source>Соединение установлено</source>
        <translation>Байланыс орнатылды</translation>
    </message>
    <message>
        <source>Соединение с сервером успешно установлено</source>
        <translation>Сервермен байланыс сәтті орнатылды</translation>
    </message>
</context>
<context>
    <name>CupsPrintJob</name>
    <message>
        <source>не удалось загрузить систему печати (%1)</source>
        <translation>басып шығару жүйесін жүктеу мүмкін болмады (%1)</translation>
    </message>
    <message>
        <source>сервер печати %1 не отвечает</source>
        <translation>%1 басып шығару сервері жауап бермейді</translation>
    </message>
    <message>
        <source>принтер «%1» не найден</source>
        <translation>«%1» принтері табылмады</translation>
    </message>
    <message>
        <source>принтер «%1» не отвечает</source>
        <translation>«%1» принтері жауап бермейді</translation>
    </message>
    <message>
        <source>задание не создано</source>
        <translation>тапсырма құрылмады</translation>
    </message>
    <message>
        <source>документ не принят</source>
        <translation>құжат қабылданбады</translation>
    </message>
    <message>
        <source>документ не передан</source>
        <translation>құжат берілмеді</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>ОК</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Болдырмау</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Жою</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Тазалау</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Жабу</translation>
    </message>
</context>
<context>
    <name>DocumentImageWindow</name>
    <message>
        <source>Документ</source>
        <translation>Құжат</translation>
    </message>
    <message>
        <source>Распечатать</source>
        <translation>Басып шығару</translation>
    </message>
    <message>
        <source>Выберите принтер чеков</source>
        <translation>Чек принтерін таңдаңыз</translation>
    </message>
    <message>
        <source>Печать</source>
        <translation>Басып шығару</translation>
    </message>
    <message>
        <source>Изображение документа ещё не получено, печатать нечего.</source>
        <translation>Құжат бейнесі әлі алынған жоқ, басып шығаратын ештеңе жоқ.</translation>
    </message>
    <message>
        <source>Не удалось распечатать документ на принтере «%s».</source>
        <translation>Құжатты «%s» принтерінде басып шығару мүмкін болмады.</translation>
    </message>
    <message>
        <source>Не удалось распечатать документ на принтере «%s».
Система печати ответила: %s</source>
        <translation>Құжатты «%s» принтерінде басып шығару мүмкін болмады.
Басып шығару жүйесінің жауабы: %s</translation>
    </message>
    <message>
        <source>Принтер «%s» остановлен: документ не напечатан и ждёт в очереди.
Система печати ответила: %s</source>
        <translation>«%s» принтері тоқтатылған: құжат басып шығарылмады және кезекте тұр.
Басып шығару жүйесінің жауабы: %s</translation>
    </message>
</context>
<context>
    <name>EntryPageViews</name>
    <message>
        <source>Настройки</source>
        <translation>Баптаулар</translation>
    </message>
</context>
<context>
    <name>FormSetup</name>
    <message>
        <source>Очистить</source>
        <translation>Тазалау</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Көшіру</translation>
    </message>
    <message>
        <source>Показать ПИН-код</source>
        <translation>ПИН-кодты көрсету</translation>
    </message>
</context>
<context>
    <name>LangPage</name>
    <message>
        <source>Язык интерфейса</source>
        <translation>Интерфейс тілі</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Zimvaro - Конфигуратор</source>
        <translation>Zimvaro - Конфигуратор</translation>
    </message>
    <message>
        <source>← Назад</source>
        <translation>← Артқа</translation>
    </message>
    <message>
        <source>Подключение</source>
        <translation>Қосылу</translation>
    </message>
    <message>
        <source>Кассы</source>
        <translation>Кассалар</translation>
    </message>
    <message>
        <source>Операторы ККМ</source>
        <translation>БКМ операторлары</translation>
    </message>
    <message>
        <source>Отчеты по кассе</source>
        <translation>Касса бойынша есептер</translation>
    </message>
    <message>
        <source>Внесение / Изъятие</source>
        <translation>Салу / Алу</translation>
    </message>
    <message>
        <source>Пробить чек</source>
        <translation>Чек шығару</translation>
    </message>
    <message>
        <source>Не авторизован</source>
        <translation>Авторизацияланбаған</translation>
    </message>
    <message>
        <source>О приложении</source>
        <translation>Бағдарлама туралы</translation>
    </message>
    <message>
        <source>Инструкция</source>
        <translation>Нұсқаулық</translation>
    </message>
    <message>
        <source>Язык интерфейса</source>
        <translation>Интерфейс тілі</translation>
    </message>
    <message>
        <source>Оператор не авторизован</source>
        <translation>Оператор авторизацияланбаған</translation>
    </message>
    <message>
        <source>Отсутствует подключение</source>
        <translation>Қосылым жоқ</translation>
    </message>
</context>
<context>
    <name>MoneyPlacementPage</name>
    <message>
        <source>Внесение/Изъятие</source>
        <translation>Салу/Алу</translation>
    </message>
    <message>
        <source>Касса</source>
        <translation>Касса</translation>
    </message>
    <message>
        <source>Тип операции</source>
        <translation>Операция түрі</translation>
    </message>
    <message>
        <source>Внесение наличных</source>
        <translation>Қолма-қол ақша салу</translation>
    </message>
    <message>
        <source>Изъятие наличных</source>
        <translation>Қолма-қол ақша алу</translation>
    </message>
    <message>
        <source>Сумма</source>
        <translation>Сома</translation>
    </message>
    <message>
        <source>Подтвердить</source>
        <translation>Растау</translation>
    </message>
    <message>
        <source>Выберите кассу</source>
        <translation>Кассаны таңдаңыз</translation>
    </message>
    <message>
        <source>Укажите сумму операции или позиции. Введите точное значение</source>
        <translation>Операцияның немесе позицияның сомасын көрсетіңіз. Нақты мәнін енгізіңіз</translation>
    </message>
    <message>
        <source>Успешно!</source>
        <translation>Сәтті!</translation>
    </message>
    <message>
        <source>Внесение средств выполнено успешно.</source>
        <translation>Ақша салу сәтті орындалды.</translation>
    </message>
    <message>
        <source>Изъятие средств выполнено успешно.</source>
        <translation>Ақша алу сәтті орындалды.</translation>
    </message>
</context>
<context>
    <name>OperationGuard</name>
    <message>
        <source>Касса не найдена в списке сервиса. Операция не отправлена.</source>
        <translation>Касса сервис тізімінен табылмады. Операция жіберілмеді.</translation>
    </message>
    <message>
        <source>Ответ сервера не получен, и по данным кассы не удалось установить, прошла ли операция. Проверьте последний документ кассы. Следующее нажатие сначала снова проверит кассу.</source>
        <translation>Сервер жауабы алынбады және касса деректері бойынша операцияның өткен-өтпегенін анықтау мүмкін болмады. Кассаның соңғы құжатын тексеріңіз. Келесі басу алдымен кассаны қайта тексереді.</translation>
    </message>
    <message>
        <source>По данным кассы по-прежнему не удалось установить, прошла ли предыдущая операция. Проверьте последний документ кассы. Отправить операцию ещё раз?</source>
        <translation>Касса деректері бойынша алдыңғы операцияның өткен-өтпегенін әлі де анықтау мүмкін болмады. Кассаның соңғы құжатын тексеріңіз. Операцияны қайта жіберу керек пе?</translation>
    </message>
    <message>
        <source>Отправить снова</source>
        <translation>Қайта жіберу</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Болдырмау</translation>
    </message>
    <message>
        <source>Последний документ кассы №%1 (смена %2)</source>
        <translation>Кассаның соңғы құжаты №%1 (ауысым %2)</translation>
    </message>
    <message>
        <source>Ответ сервера не получен</source>
        <translation>Сервер жауабы алынбады</translation>
    </message>
    <message>
        <source>По данным кассы операция пока не прошла: её можно отправить снова.</source>
        <translation>Касса деректері бойынша операция әлі өтпеді: оны қайта жіберуге болады.</translation>
    </message>
    <message>
        <source>Результат операции неизвестен</source>
        <translation>Операция нәтижесі белгісіз</translation>
    </message>
    <message>
        <source>Проверяем, прошла ли операция…</source>
        <translation>Операцияның өткені тексерілуде…</translation>
    </message>
    <message>
        <source>Ответ сервера не получен, но по данным кассы операция прошла.</source>
        <translation>Сервер жауабы алынбады, бірақ касса деректері бойынша операция өтті.</translation>
    </message>
    <message>
        <source>Проверьте номер документа на чеке.</source>
        <translation>Чектегі құжат нөмірін тексеріңіз.</translation>
    </message>
    <message>
        <source>Касса указана в списке сервиса несколько раз. Операция не отправлена.</source>
        <translation>Касса сервис тізімінде бірнеше рет көрсетілген. Операция жіберілмеді.</translation>
    </message>
    <message>
        <source>Результат последней операции неизвестен. Закрыть программу?</source>
        <translation>Соңғы операцияның нәтижесі белгісіз. Бағдарламаны жабу керек пе?</translation>
    </message>
</context>
<context>
    <name>OperatorEditor</name>
    <message>
        <source>ФИО оператора</source>
        <translation>Оператордың аты-жөні</translation>
    </message>
    <message>
        <source>Иванов Иван Иванович</source>
        <translation>Иванов Иван Иванұлы</translation>
    </message>
    <message>
        <source>Роль оператора</source>
        <translation>Оператор рөлі</translation>
    </message>
    <message>
        <source>Код оператора</source>
        <translation>Оператор коды</translation>
    </message>
    <message>
        <source>Придумайте ПИН-код</source>
        <translation>ПИН-код ойлап табыңыз</translation>
    </message>
    <message>
        <source>Доступные кассы</source>
        <translation>Қолжетімді кассалар</translation>
    </message>
    <message>
        <source>Поиск по наименованию или ID кассы</source>
        <translation>Касса атауы немесе ID бойынша іздеу</translation>
    </message>
</context>
<context>
    <name>OperatorPage</name>
    <message>
        <source>Операторы ККМ</source>
        <translation>БКМ операторлары</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Баптаулар</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Қосу</translation>
    </message>
    <message>
        <source>Здесь вы увидите список операторов ККМ.
Чтобы добавить оператора ККМ, нажмите
на кнопку «Добавить»</source>
        <translation>Мұнда БКМ операторларының тізімі көрсетіледі.
БКМ операторын қосу үшін
«Қосу» түймесін басыңыз</translation>
    </message>
    <message>
        <source>Поиск по наименованию или ID кассы</source>
        <translation>Касса атауы немесе ID бойынша іздеу</translation>
    </message>
    <message>
        <source>Ничего не найдено</source>
        <translation>Ештеңе табылмады</translation>
    </message>
    <message>
        <source>Роль оператора</source>
        <translation>Оператор рөлі</translation>
    </message>
    <message>
        <source>Код оператора</source>
        <translation>Оператор коды</translation>
    </message>
    <message>
        <source>Удалить оператора ККМ</source>
        <translation>БКМ операторын жою</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сақтау</translation>
    </message>
    <message>
        <source>Сохранено</source>
        <translation>Сақталды</translation>
    </message>
    <message>
        <source>Настройки успешно сохранены</source>
        <translation>Баптаулар сәтті сақталды</translation>
    </message>
    <message>
        <source>Вы действительно хотите удалить данного оператора ККМ?</source>
        <translation>Осы БКМ операторын шынымен жойғыңыз келе ме?</translation>
    </message>
    <message>
        <source>Кассир может работать  с чеками, внесением и изъятием средств. Старший кассир дополнительно формирует отчеты. У Администратора имеется полный доступ</source>
        <translation>Кассир чектермен, ақша салу және алу операцияларымен жұмыс істей алады. Аға кассир бұған қоса есептер қалыптастырады. Әкімшінің толық қолжетімділігі бар</translation>
    </message>
    <message>
        <source>Введите уникальный код, который используется для идентификации оператора</source>
        <translation>Операторды сәйкестендіру үшін пайдаланылатын бірегей кодты енгізіңіз</translation>
    </message>
    <message>
        <source>ПИН-код</source>
        <translation>ПИН-код</translation>
    </message>
    <message>
        <source>Введите ПИН-код для подтверждения выполнения текущей операции</source>
        <translation>Ағымдағы операцияның орындалуын растау үшін ПИН-кодты енгізіңіз</translation>
    </message>
    <message>
        <source>Код:%d·%s</source>
        <translation>Коды:%d·%s</translation>
    </message>
</context>
<context>
    <name>PositionEditor</name>
    <message>
        <source>Добавить позицию</source>
        <translation>Позиция қосу</translation>
    </message>
    <message>
        <source>Наименование позиции</source>
        <translation>Позиция атауы</translation>
    </message>
    <message>
        <source>Введите наименование товара</source>
        <translation>Тауар атауын енгізіңіз</translation>
    </message>
    <message>
        <source>Секция</source>
        <translation>Секция</translation>
    </message>
    <message>
        <source>Баркод</source>
        <translation>Штрихкод</translation>
    </message>
    <message>
        <source>Маркировка</source>
        <translation>Таңбалау</translation>
    </message>
    <message>
        <source>Код маркировки товара</source>
        <translation>Тауарды таңбалау коды</translation>
    </message>
    <message>
        <source>Акцизная марка</source>
        <translation>Акциз маркасы</translation>
    </message>
    <message>
        <source>ID продукта</source>
        <translation>Өнім ID</translation>
    </message>
    <message>
        <source>Цена за единицу</source>
        <translation>Бірлік бағасы</translation>
    </message>
    <message>
        <source>Количество</source>
        <translation>Саны</translation>
    </message>
    <message>
        <source>Единица измерения</source>
        <translation>Өлшем бірлігі</translation>
    </message>
    <message>
        <source>Скидка/наценка</source>
        <translation>Жеңілдік/үстеме</translation>
    </message>
    <message>
        <source>Скидка</source>
        <translation>Жеңілдік</translation>
    </message>
    <message>
        <source>НДС на позицию</source>
        <translation>Позицияға ҚҚС</translation>
    </message>
    <message>
        <source>Итого</source>
        <translation>Барлығы</translation>
    </message>
    <message>
        <source>Наценка</source>
        <translation>Үстеме</translation>
    </message>
    <message>
        <source>Без НДС</source>
        <translation>ҚҚС-сыз</translation>
    </message>
    <message>
        <source>Изменить позицию</source>
        <translation>Позицияны өзгерту</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сақтау</translation>
    </message>
    <message>
        <source>Выберите секцию</source>
        <translation>Секцияны таңдаңыз</translation>
    </message>
    <message>
        <source>Секция %1</source>
        <translation>%1-секция</translation>
    </message>
    <message>
        <source>Скидка в тенге</source>
        <translation>Жеңілдік (₸)</translation>
    </message>
    <message>
        <source>Наценка в тенге</source>
        <translation>Үстеме (₸)</translation>
    </message>
    <message>
        <source>Скидка на позицию %1</source>
        <translation>Позицияға жеңілдік %1</translation>
    </message>
    <message>
        <source>Наценка на позицию %1</source>
        <translation>Позицияға үстеме %1</translation>
    </message>
    <message>
        <source>Баракод</source>
        <translation>Штрихкод</translation>
    </message>
    <message>
        <source>Введите или отсканируйте баркод товара для его идентификации в системе</source>
        <translation>Тауарды жүйеде сәйкестендіру үшін оның штрихкодын енгізіңіз немесе сканерлеңіз</translation>
    </message>
    <message>
        <source>Укажите код маркировки товара, если это требуется для учета маркированной продукции</source>
        <translation>Таңбаланған өнімді есепке алу үшін талап етілсе, тауарды таңбалау кодын көрсетіңіз</translation>
    </message>
    <message>
        <source>Введите номер акцизной марки, если товар подлежит акцизному налогообложению</source>
        <translation>Тауарға акциз салығы салынатын болса, акциз маркасының нөмірін енгізіңіз</translation>
    </message>
    <message>
        <source>Укажите уникальный идентификатор товара в системе</source>
        <translation>Тауардың жүйедегі бірегей сәйкестендіргішін көрсетіңіз</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Қате</translation>
    </message>
    <message>
        <source>Цена за единицу указана неверно: введите число не больше 922337203685477.5807 и не более чем с четырьмя знаками после точки, например 150 или 12.5</source>
        <translation>Бірлік бағасы қате көрсетілген: 922337203685477.5807-ден аспайтын, нүктеден кейін төрт таңбадан артық емес сан енгізіңіз, мысалы 150 немесе 12.5</translation>
    </message>
    <message>
        <source>Скидка или наценка указана неверно: введите число не больше 922337203685477.5807 и не более чем с четырьмя знаками после точки, например 20 или 2.5</source>
        <translation>Жеңілдік немесе үстеме қате көрсетілген: 922337203685477.5807-ден аспайтын, нүктеден кейін төрт таңбадан артық емес сан енгізіңіз, мысалы 20 немесе 2.5</translation>
    </message>
    <message>
        <source>Сумма позиции (цена за единицу × количество) слишком велика: уменьшите цену или количество</source>
        <translation>Позиция сомасы (бірлік бағасы × саны) тым үлкен: бағаны немесе санын азайтыңыз</translation>
    </message>
</context>
<context>
    <name>QAbstractSpinBox</name>
    <message>
        <source>&amp;Select All</source>
        <translation>&amp;Барлығын белгілеу</translation>
    </message>
    <message>
        <source>&amp;Step up</source>
        <translation>&amp;Арттыру</translation>
    </message>
    <message>
        <source>Step &amp;down</source>
        <translation>&amp;Азайту</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Болдырмау</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Қайталау</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Қиып &amp;алу</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Көшіру</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Қою</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Жою</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Барлығын белгілеу</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сақтау</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ашу</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Болдырмау</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Жабу</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Қолдану</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Қалпына келтіру</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Анықтама</translation>
    </message>
    <message>
        <source>Don&apos;t Save</source>
        <translation>Сақтамау</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Өзгерістерден бас тарту</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Иә</translation>
    </message>
    <message>
        <source>Yes to &amp;All</source>
        <translation>&amp;Барлығына иә</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Жоқ</translation>
    </message>
    <message>
        <source>N&amp;o to All</source>
        <translation>Барлығына &amp;жоқ</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Барлығын сақтау</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Тоқтату</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Қайталау</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Елемеу</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>Әдепкі мәндерді қалпына келтіру</translation>
    </message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Болдырмау</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Қайталау</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Қиып &amp;алу</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Көшіру</translation>
    </message>
    <message>
        <source>Copy &amp;Link Location</source>
        <translation>Сілтеме &amp;мекенжайын көшіру</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Қою</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Жою</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Барлығын белгілеу</translation>
    </message>
</context>
<context>
    <name>ReportsPage</name>
    <message>
        <source>Отчеты по кассе</source>
        <translation>Касса бойынша есептер</translation>
    </message>
    <message>
        <source>Касса</source>
        <translation>Касса</translation>
    </message>
    <message>
        <source>Тип отчета</source>
        <translation>Есеп түрі</translation>
    </message>
    <message>
        <source>Отчет по кассирам</source>
        <translation>Кассирлер бойынша есеп</translation>
    </message>
    <message>
        <source>Отчет по секциям</source>
        <translation>Секциялар бойынша есеп</translation>
    </message>
    <message>
        <source>X-отчет (промежуточный отчет)</source>
        <translation>X-есеп (аралық есеп)</translation>
    </message>
    <message>
        <source>Z-отчет (закрытие смены)</source>
        <translation>Z-есеп (ауысымды жабу)</translation>
    </message>
    <message>
        <source>Сформировать отчет</source>
        <translation>Есепті қалыптастыру</translation>
    </message>
    <message>
        <source>Копия документа</source>
        <translation>Құжат көшірмесі</translation>
    </message>
    <message>
        <source>Номер смены</source>
        <translation>Ауысым нөмірі</translation>
    </message>
    <message>
        <source>Номер документа</source>
        <translation>Құжат нөмірі</translation>
    </message>
    <message>
        <source>Показать копию</source>
        <translation>Көшірмені көрсету</translation>
    </message>
    <message>
        <source>Выберите кассу</source>
        <translation>Кассаны таңдаңыз</translation>
    </message>
    <message>
        <source>Закрыть смену</source>
        <translation>Ауысымды жабу</translation>
    </message>
    <message>
        <source>Вы действительно хотите закрыть смену?</source>
        <translation>Ауысымды шынымен жабғыңыз келе ме?</translation>
    </message>
    <message>
        <source>Отчет сформирован</source>
        <translation>Есеп қалыптастырылды</translation>
    </message>
    <message>
        <source>Сервис не сообщил номер документа. Копию отчета можно получить в разделе «Копия документа».</source>
        <translation>Сервис құжат нөмірін хабарламады. Есептің көшірмесін «Құжат көшірмесі» бөлімінен алуға болады.</translation>
    </message>
    <message>
        <source>Копия документа №%1 (смена %2)</source>
        <translation>Құжат көшірмесі №%1 (ауысым %2)</translation>
    </message>
</context>
<context>
    <name>SelectOfdDialog</name>
    <message>
        <source>Создать новую кассу</source>
        <translation>Жаңа касса құру</translation>
    </message>
    <message>
        <source>Cервер ОФД</source>
        <translation>ФДО сервері</translation>
    </message>
    <message>
        <source>Выбрать ОФД</source>
        <translation>ФДО таңдау</translation>
    </message>
    <message>
        <source>Получить ЗНМ</source>
        <translation>Зауыттық нөмір алу</translation>
    </message>
    <message>
        <source>Выберите оператора фискальных данных (ОФД), с которым будет работать касса</source>
        <translation>Касса жұмыс істейтін фискалдық деректер операторын (ФДО) таңдаңыз</translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message>
        <source>Администратор</source>
        <translation>Әкімші</translation>
    </message>
    <message>
        <source>Старший кассир</source>
        <translation>Аға кассир</translation>
    </message>
    <message>
        <source>Кассир</source>
        <translation>Кассир</translation>
    </message>
</context>
<context>
    <name>TicketPage</name>
    <message>
        <source>Оформление чека</source>
        <translation>Чекті ресімдеу</translation>
    </message>
    <message>
        <source>Касса</source>
        <translation>Касса</translation>
    </message>
    <message>
        <source>Тип операции</source>
        <translation>Операция түрі</translation>
    </message>
    <message>
        <source>НДС на весь чек</source>
        <translation>Бүкіл чекке ҚҚС</translation>
    </message>
    <message>
        <source>Скидка/Наценка на чек</source>
        <translation>Чекке жеңілдік/үстеме</translation>
    </message>
    <message>
        <source>Скидка</source>
        <translation>Жеңілдік</translation>
    </message>
    <message>
        <source>Позиции в чеке</source>
        <translation>Чектегі позициялар</translation>
    </message>
    <message>
        <source>Очистить весь чек</source>
        <translation>Бүкіл чекті тазалау</translation>
    </message>
    <message>
        <source>Добавить позицию</source>
        <translation>Позиция қосу</translation>
    </message>
    <message>
        <source>Итого</source>
        <translation>Барлығы</translation>
    </message>
    <message>
        <source>Наценка</source>
        <translation>Үстеме</translation>
    </message>
    <message>
        <source>Итого к оплате</source>
        <translation>Төлеуге барлығы</translation>
    </message>
    <message>
        <source>В том числе НДС 12%</source>
        <translation>Оның ішінде ҚҚС 12%</translation>
    </message>
    <message>
        <source>Сдача</source>
        <translation>Қайтарым</translation>
    </message>
    <message>
        <source>Способ оплаты</source>
        <translation>Төлем тәсілі</translation>
    </message>
    <message>
        <source>Оплата наличными</source>
        <translation>Қолма-қол ақшамен төлеу</translation>
    </message>
    <message>
        <source>Оплата картой</source>
        <translation>Картамен төлеу</translation>
    </message>
    <message>
        <source>Оплата Мобильный QR</source>
        <translation>Мобильді QR арқылы төлеу</translation>
    </message>
    <message>
        <source>ИИН/БИН покупателя</source>
        <translation>Сатып алушының ЖСН/БСН</translation>
    </message>
    <message>
        <source>Сформировать чек</source>
        <translation>Чекті қалыптастыру</translation>
    </message>
    <message>
        <source>Выберите кассу</source>
        <translation>Кассаны таңдаңыз</translation>
    </message>
    <message>
        <source>Выберите тип операции</source>
        <translation>Операция түрін таңдаңыз</translation>
    </message>
    <message>
        <source>Покупка</source>
        <translation>Сатып алу</translation>
    </message>
    <message>
        <source>Возврат покупки</source>
        <translation>Сатып алуды қайтару</translation>
    </message>
    <message>
        <source>Продажа</source>
        <translation>Сату</translation>
    </message>
    <message>
        <source>Возврат продажи</source>
        <translation>Сатуды қайтару</translation>
    </message>
    <message>
        <source>Скидка в тенге</source>
        <translation>Жеңілдік (₸)</translation>
    </message>
    <message>
        <source>Наценка в тенге</source>
        <translation>Үстеме (₸)</translation>
    </message>
    <message>
        <source>Очистка чека</source>
        <translation>Чекті тазалау</translation>
    </message>
    <message>
        <source>Вы действительно хотите очистить чек?</source>
        <translation>Чекті шынымен тазалағыңыз келе ме?</translation>
    </message>
    <message>
        <source>Удалить позицию</source>
        <translation>Позицияны жою</translation>
    </message>
    <message>
        <source>Вы действительно хотите удалить данную позицию из чека?</source>
        <translation>Осы позицияны чектен шынымен жойғыңыз келе ме?</translation>
    </message>
    <message>
        <source>Чек</source>
        <translation>Чек</translation>
    </message>
    <message>
        <source>Сумма общей скидки</source>
        <translation>Жалпы жеңілдік сомасы</translation>
    </message>
    <message>
        <source>Сумма общей наценки</source>
        <translation>Жалпы үстеме сомасы</translation>
    </message>
    <message>
        <source>Сумма «%1» слишком велика. Чек не отправлен.</source>
        <translation>«%1» сомасы тым үлкен. Чек жіберілмеді.</translation>
    </message>
    <message>
        <source>Сумма чека слишком велика. Чек не отправлен.</source>
        <translation>Чек сомасы тым үлкен. Чек жіберілмеді.</translation>
    </message>
    <message>
        <source>Позиция чека повреждена. Чек не отправлен.</source>
        <translation>Чек позициясы зақымдалған. Чек жіберілмеді.</translation>
    </message>
    <message>
        <source>Чек зарегистрирован</source>
        <translation>Чек тіркелді</translation>
    </message>
    <message>
        <source>Сервис не сообщил номер документа. Копию чека можно получить на странице «Отчеты по кассе», в разделе «Копия документа».</source>
        <translation>Сервис құжат нөмірін хабарламады. Чектің көшірмесін «Касса бойынша есептер» бетіндегі «Құжат көшірмесі» бөлімінен алуға болады.</translation>
    </message>
</context>
<context>
    <name>TicketPositionItem</name>
    <message>
        <source>Скидка</source>
        <translation>Жеңілдік</translation>
    </message>
    <message>
        <source>Наценка</source>
        <translation>Үстеме</translation>
    </message>
    <message>
        <source>Изменить позицию</source>
        <translation>Позицияны өзгерту</translation>
    </message>
    <message>
        <source>Удалить позицию</source>
        <translation>Позицияны жою</translation>
    </message>
</context>
<context>
    <name>VatChoice</name>
    <message>
        <source>Без НДС</source>
        <translation>ҚҚС-сыз</translation>
    </message>
    <message>
        <source>НДС %1%</source>
        <translation>ҚҚС %1%</translation>
    </message>
    <message>
        <source>В том числе НДС %1%</source>
        <translation>Оның ішінде ҚҚС %1%</translation>
    </message>
    <message>
        <source>НДС на позицию %1%</source>
        <translation>Позицияға ҚҚС %1%</translation>
    </message>
</context>
<context>
    <name>VendorIdDialog</name>
    <message>
        <source>Данные кассы</source>
        <translation>Касса деректері</translation>
    </message>
    <message>
        <source>Создать новую кассу</source>
        <translation>Жаңа касса құру</translation>
    </message>
    <message>
        <source>Для работы кассы необходимо зарегистрировать её в ОФД</source>
        <translation>Касса жұмыс істеуі үшін оны ФДО-да тіркеу қажет</translation>
    </message>
    <message>
        <source>Подробнее</source>
        <translation>Толығырақ</translation>
    </message>
    <message>
        <source>Оператор ОФД</source>
        <translation>ФДО</translation>
    </message>
    <message>
        <source>ЗНМ</source>
        <translation>Зауыттық нөмірі</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Көшіру</translation>
    </message>
    <message>
        <source>Год выпуска</source>
        <translation>Шығарылған жылы</translation>
    </message>
    <message>
        <source>Получить другой ЗНМ</source>
        <translation>Басқа зауыттық нөмір алу</translation>
    </message>
</context>
</TS>
